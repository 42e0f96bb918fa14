# Stand-in of an SDK's package.mk, as far as a recipe's install sections
# and its declarations need it:
#   make -f RECIPE TOPDIR=STUB INCLUDE_DIR=STUB PKG_BUILD_DIR=... \
#        PKG_INSTALL_DIR=... ROOT=DIR install
# runs every package's install section with $(1) = DIR; `conffiles` prints
# each package's conffiles, `options` the CMake options.
INSTALL_DIR := install -d -m0755
INSTALL_BIN := install -m0755
INSTALL_DATA := install -m0644
INSTALL_CONF := install -m0600
CP := cp -fpR

.PHONY: install conffiles options
options:
	@echo $(CMAKE_OPTIONS)

define BuildPackage
install: install-$(1)
install-$(1):
	$$(call Package/$(1)/install,$$(ROOT))
conffiles: conffiles-$(1)
conffiles-$(1):
	$$(info $(1): $$(strip $$(Package/$(1)/conffiles)))
endef
