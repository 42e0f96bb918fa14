# Stand-in of an SDK's cmake.mk: CMAKE_OPTIONS starts empty; Build/Configure
# prints the cmake line it would run.
CMAKE_OPTIONS :=

define Build/Configure
	@echo cmake -DCMAKE_C_FLAGS="'$(TARGET_CFLAGS)'" $(CMAKE_OPTIONS) $(PKG_BUILD_DIR)
endef
