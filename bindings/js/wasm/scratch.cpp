// The one export that the WebAssembly module adds to the C API of vintrel/vintrel.h.
//
// The module has no allocator. Its memory holds, from address 0 up: the stack, the
// constant data, and then nothing: the linker marks that first free byte with
// __heap_base. The JavaScript side lays out each call there (the argument pointers, the
// argument texts, the status and the line's buffer), growing the memory when a call
// needs more, and passes the addresses to vintrel_evaluate. Nothing in the module ever
// writes above __heap_base except through those addresses, so the area is the caller's
// between calls.
#include <cstdint>

extern "C" {

// Set by the linker (wasm-ld) to the first byte after the module's stack and data.
extern unsigned char __heap_base;

// The address of the first byte that the caller may use for its arguments and buffers.
__attribute__((export_name("vintrel_scratch"))) std::uintptr_t vintrel_scratch(void)
{
  return reinterpret_cast<std::uintptr_t>(&__heap_base);
}

}  // extern "C"
