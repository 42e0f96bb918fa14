# Stand-in of an SDK's cmake.mk: CMAKE_OPTIONS starts empty.
CMAKE_OPTIONS :=
