// The C++ runtime of the router build: the few pieces of libstdc++ that
// programs built without exceptions and RTTI can reach, over the C library.
//
// The router carries no libstdc++, and linking it statically costs flash for
// nothing, so the router build links the programs with the C library and
// libgcc only, plus this file. An allocation that cannot be served ends the
// program, as it would without exceptions anyway; the nothrow forms return
// null instead.
#include <cstdlib>
#include <new>

namespace std {
const nothrow_t nothrow{};
}  // namespace std

void *operator new(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        std::abort();
    return p;
}

void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return std::malloc(size ? size : 1); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return std::malloc(size ? size : 1); }

void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

// A pure virtual function called through a half-built or half-destroyed
// object.
extern "C" void __cxa_pure_virtual() { std::abort(); }
