# Stand-in of an SDK's package.mk, as far as a recipe needs it:
#   make -C PKGDIR TOPDIR=STUB INCLUDE_DIR=STUB PKG_BUILD_DIR=... \
#        PKG_INSTALL_DIR=... ROOT=DIR TARGET
# (or make -f RECIPE ...), TARGET one of
#   prepare    Build/Prepare into PKG_BUILD_DIR (emptied first) unless its
#              stamp is there: the stamp's name holds a checksum of every
#              file under the package's folder and PKG_FILE_DEPENDS
#   configure  after prepare, Build/Configure unless its stamp is there:
#              the stamp's name holds the values of PKG_CONFIG_DEPENDS
#   install    every package's install section with $(1) = DIR
#   conffiles  each package's conffiles
#   depends    each package's DEPENDS
#   options    the CMake options
# Build/Patch applies the package folder's patches/*.patch (-p1) in order.
# With CONFIG_USE_MIPS16 the target's flags get MIPS16e unless the recipe
# says PKG_USE_MIPS16:=0.
INSTALL_DIR := install -d -m0755
INSTALL_BIN := install -m0755
INSTALL_DATA := install -m0644
INSTALL_CONF := install -m0600
CP := cp -fpR

TARGET_CFLAGS := -Os -pipe$(if $(CONFIG_USE_MIPS16),$(if $(filter 0,$(PKG_USE_MIPS16)),, -mips16 -minterlink-mips16))

find_md5 = find $(wildcard $(1)) -type f | LC_ALL=C sort | xargs md5sum | md5sum | cut -c1-8
confvar = $(shell echo '$(foreach v,$(1),$(v)=$($(v)))' | md5sum | cut -c1-8)
# The stamps only where they are used: the checksum reads every file.
ifneq ($(filter prepare configure,$(MAKECMDGOALS)),)
STAMP_PREPARED := $(PKG_BUILD_DIR)/.prepared_$(shell $(call find_md5,$(CURDIR) $(PKG_FILE_DEPENDS)))
STAMP_CONFIGURED := $(PKG_BUILD_DIR)/.configured_$(call confvar,$(PKG_CONFIG_DEPENDS))
endif

define Build/Patch
	for p in $(sort $(wildcard $(CURDIR)/patches/*.patch)); do \
		patch -s --no-backup-if-mismatch -d $(PKG_BUILD_DIR) -p1 <$$p || exit 1; done
endef

.PHONY: install conffiles depends options prepare configure
options:
	@echo $(CMAKE_OPTIONS)

ifneq ($(STAMP_PREPARED),)
prepare: $(STAMP_PREPARED)
$(STAMP_PREPARED):
	rm -rf $(PKG_BUILD_DIR)
	mkdir -p $(PKG_BUILD_DIR)
	$(Build/Prepare)
	touch $@

configure: $(STAMP_CONFIGURED)
$(STAMP_CONFIGURED): $(STAMP_PREPARED)
	rm -f $(PKG_BUILD_DIR)/.configured_*
	$(Build/Configure)
	touch $@
endif

define BuildPackage
install: install-$(1)
install-$(1):
	$$(call Package/$(1)/install,$$(ROOT))
conffiles: conffiles-$(1)
conffiles-$(1):
	$$(info $(1): $$(strip $$(Package/$(1)/conffiles)))
depends: depends-$(1)
depends-$(1):
	$$(eval $$(Package/$(1)))$$(info $(1): $$(DEPENDS))
endef
