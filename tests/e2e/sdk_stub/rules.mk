# Stand-in of an SDK's rules.mk: nothing a recipe's install sections need.
