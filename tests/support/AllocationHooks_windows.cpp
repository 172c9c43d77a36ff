// Windows: every binary of ours calls the C runtime's allocation functions through its import
// table (with MinGW, operator new is linked into each binary and calls malloc). Before each
// recording, the import tables of the test program and of every plug-in it has loaded are pointed
// at counting versions of those functions, which forward to the runtime's own. System DLLs are
// left alone.

#include "tests/support/AllocationHooks.h"

#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

// The compilers differ in how code asks for its return address and in how names are demangled.
#if defined(_MSC_VER)
    #include <intrin.h>
    // Both forms give the return address of the function they are written in, so each counting
    // function has to use the macro directly.
    #define VELMORA_CALLER _ReturnAddress()
#else
    #include <cxxabi.h>
    #define VELMORA_CALLER __builtin_return_address (0)
    // Set for the compilers whose C++ names abi::__cxa_demangle() can read; elsewhere nameAt()
    // returns names as they are stored.
    #define VELMORA_DEMANGLE 1
#endif

namespace
{
    // One slot index serves the whole process, and each thread has its own value in it. That value
    // starts as null, which is how threadRecord() knows that a thread has no record yet.
    DWORD recordSlot = TlsAlloc();

    using Malloc = void*(__cdecl*) (size_t);
    using Calloc = void*(__cdecl*) (size_t, size_t);
    using Realloc = void*(__cdecl*) (void*, size_t);
    using AlignedMalloc = void*(__cdecl*) (size_t, size_t);
    using AlignedRealloc = void*(__cdecl*) (void*, size_t, size_t);

    // The runtime's functions, taken from the first import table that names them.
    Malloc runtimeMalloc = nullptr;
    Calloc runtimeCalloc = nullptr;
    Realloc runtimeRealloc = nullptr;
    AlignedMalloc runtimeAlignedMalloc = nullptr;
    AlignedRealloc runtimeAlignedRealloc = nullptr;

    // Callers arrive here through an import slot and believe they call the runtime, so the
    // signature and calling convention must match it exactly. Forwarding goes through the saved
    // pointer; a plain malloc() call would go through this binary's own redirected import and come
    // straight back.
    void* __cdecl countingMalloc (size_t size)
    {
        AllocationHooks::note (VELMORA_CALLER);
        return runtimeMalloc (size);
    }
    void* __cdecl countingCalloc (size_t n, size_t size)
    {
        AllocationHooks::note (VELMORA_CALLER);
        return runtimeCalloc (n, size);
    }
    void* __cdecl countingRealloc (void* p, size_t size)
    {
        AllocationHooks::note (VELMORA_CALLER);
        return runtimeRealloc (p, size);
    }
    void* __cdecl countingAlignedMalloc (size_t size, size_t alignment)
    {
        AllocationHooks::note (VELMORA_CALLER);
        return runtimeAlignedMalloc (size, alignment);
    }
    void* __cdecl countingAlignedRealloc (void* p, size_t size, size_t alignment)
    {
        AllocationHooks::note (VELMORA_CALLER);
        return runtimeAlignedRealloc (p, size, alignment);
    }

    // Ties an imported name to its replacement and to the pointer that keeps the runtime's own
    // function. `runtime` is the address of that pointer, so hookImports() can fill it in when it
    // first meets the name.
    struct Hook
    {
        const char* name;
        void* counting;
        void** runtime;
    };

    // The functions that release memory are not listed: the blocks come from the runtime itself,
    // so its own free functions take them back unchanged.
    const Hook hooks[] = {
        { "malloc", (void*) countingMalloc, (void**) &runtimeMalloc },
        { "calloc", (void*) countingCalloc, (void**) &runtimeCalloc },
        { "realloc", (void*) countingRealloc, (void**) &runtimeRealloc },
        { "_aligned_malloc", (void*) countingAlignedMalloc, (void**) &runtimeAlignedMalloc },
        { "_aligned_realloc", (void*) countingAlignedRealloc, (void**) &runtimeAlignedRealloc },
    };

    // The third comparison looks at the first 18 characters only, so
    // "api-ms-win-crt-heap-l1-1-0.dll" matches whatever follows the prefix. Case is ignored
    // because import tables spell DLL names either way.
    bool isRuntimeDll (const char* name)
    {
        return lstrcmpiA (name, "msvcrt.dll") == 0 || lstrcmpiA (name, "ucrtbase.dll") == 0
            || CompareStringA (LOCALE_INVARIANT, NORM_IGNORECASE, name, 18, "api-ms-win-crt-hea", 18) == CSTR_EQUAL;
    }

    // Import tables are usually read-only once a module is loaded, so the page is opened for the
    // write and then given back its former protection. If it cannot be opened, the slot keeps its
    // function and that import stays uncounted.
    void writeImport (ULONG_PTR* slot, void* function)
    {
        DWORD previous = 0;

        if (VirtualProtect (slot, sizeof (*slot), PAGE_READWRITE, &previous))
        {
            *slot = (ULONG_PTR) function;
            // The last argument must not be null or the call fails, so `previous` is reused to
            // receive a value nobody needs.
            VirtualProtect (slot, sizeof (*slot), previous, &previous);
        }
    }

    /** Points the module's imports of the runtime's allocation functions at the counting ones. */
    void hookImports (HMODULE module)
    {
        // A module handle is the address the module is loaded at, and the addresses in its headers
        // are offsets from there.
        auto* base = reinterpret_cast<BYTE*> (module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
        const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];

        if (directory.VirtualAddress == 0 || directory.Size == 0)
            return;

        // The list of imported DLLs has no count; a descriptor without a name ends it.
        for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + directory.VirtualAddress); import->Name != 0; ++import)
        {
            if (! isRuntimeDll (reinterpret_cast<const char*> (base + import->Name)))
                continue;

            const auto namesOffset = import->OriginalFirstThunk != 0 ? import->OriginalFirstThunk : import->FirstThunk;
            const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + namesOffset);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*> (base + import->FirstThunk);

            // The two tables run in parallel: an entry in `names` says which function the slot at
            // the same index holds, so both pointers must advance together.
            for (; names->u1.AddressOfData != 0; ++names, ++slots)
            {
                // An import by ordinal carries a number instead of a name, so there is nothing to
                // compare.
                if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                    continue;

                const auto* name = reinterpret_cast<const char*> (reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData)->Name);

                for (const auto& hook : hooks)
                {
                    // Skipping a slot that is already redirected lets this run before every
                    // recording. It also keeps a counting function from being saved as the
                    // runtime's own, which would make it call itself without end.
                    if (lstrcmpA (name, hook.name) != 0 || (void*) slots->u1.Function == hook.counting)
                        continue;

                    // Has to come before the slot is written: from then on another thread may call
                    // the counting function, which forwards through this pointer.
                    if (*hook.runtime == nullptr)
                        *hook.runtime = (void*) slots->u1.Function;

                    writeImport (&slots->u1.Function, hook.counting);
                }
            }
        }
    }

    // Answers true when either path cannot be read, so a module that cannot be placed is left
    // untouched.
    bool isSystemModule (HMODULE module)
    {
        wchar_t path[MAX_PATH] {}, windowsFolder[MAX_PATH] {};

        if (GetModuleFileNameW (module, path, MAX_PATH) == 0 || GetWindowsDirectoryW (windowsFolder, MAX_PATH) == 0)
            return true;

        const auto length = lstrlenW (windowsFolder);
        // Compares only as many characters as the Windows folder has: with "C:\Windows", a path
        // such as "C:\Windows\System32\kernel32.dll" counts as system.
        return CompareStringW (LOCALE_INVARIANT, NORM_IGNORECASE, path, length, windowsFolder, length) == CSTR_EQUAL;
    }

    /** The functions of one binary, read from the COFF symbol table that MinGW leaves in it (the
        system's binaries, and those of compilers that keep symbols elsewhere, have none). */
    class FunctionNames
    {
    public:
        // A file that cannot be read leaves the list empty, and nameAt() then answers "?". The
        // list must be sorted because nameAt() searches it by bisection.
        explicit FunctionNames (const juce::File& binary)
        {
            juce::MemoryBlock data;

            if (binary.loadFileAsData (data))
                read (static_cast<const char*> (data.getData()), data.getSize());

            std::sort (functions.begin(), functions.end());
        }

        /** The function that holds this offset from the binary's base, or "?". */
        juce::String nameAt (DWORD offset) const
        {
            // Finds the first function that starts after the offset; the one before it holds the
            // offset. With starts at 0x1000 and 0x1400, offset 0x1234 belongs to the first and
            // 0x1400 to the second. The "\xff" sorts behind ordinary names, so a function starting
            // exactly at the offset is included.
            auto next = std::upper_bound (functions.begin(), functions.end(), std::make_pair (offset, std::string (1, '\xff')));

            if (next == functions.begin())
                return "?";

            const auto& mangled = std::prev (next)->second;

#if VELMORA_DEMANGLE
            int status = 0;
            // A plain C name is not a mangled one, so the status is non-zero and the stored name
            // is used. The result is allocated with malloc(), hence the free() once it has been
            // copied into the string; free() accepts the null of a failed call.
            auto* demangled = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status);
            const juce::String name (status == 0 && demangled != nullptr ? demangled : mangled.c_str());
            std::free (demangled);
            return name;
#else
            return mangled;
#endif
        }

    private:
        // Works on the file's bytes, not on the loaded image, so positions here are file offsets.
        // Only the function addresses it stores are offsets from the loaded base. A file without a
        // symbol table, or one cut short, adds nothing.
        void read (const char* file, size_t size)
        {
            // Gives null when the range runs past the end of the file, so a table is checked
            // before it is read.
            const auto at = [&] (size_t offset, size_t length) { return offset + length <= size ? file + offset : nullptr; };
            const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (at (0, sizeof (IMAGE_DOS_HEADER)));

            if (dos == nullptr)
                return;

            // e_lfanew leads to the four-byte PE signature; the file header follows directly after
            // it.
            const auto headerOffset = (size_t) dos->e_lfanew + sizeof (DWORD);
            const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*> (at (headerOffset, sizeof (IMAGE_FILE_HEADER)));

            if (header == nullptr || header->PointerToSymbolTable == 0)
                return;

            // The optional header differs in size between 32-bit and 64-bit binaries, so its
            // recorded size is used to step over it.
            const auto sectionsOffset = headerOffset + sizeof (IMAGE_FILE_HEADER) + header->SizeOfOptionalHeader;
            const auto* sections =
                reinterpret_cast<const IMAGE_SECTION_HEADER*> (at (sectionsOffset, header->NumberOfSections * sizeof (IMAGE_SECTION_HEADER)));
            const auto symbolsOffset = (size_t) header->PointerToSymbolTable;
            const auto* symbols = at (symbolsOffset, (size_t) header->NumberOfSymbols * IMAGE_SIZEOF_SYMBOL);

            if (sections == nullptr || symbols == nullptr)
                return;

            // The table of long names follows the last symbol directly.
            const auto stringsOffset = symbolsOffset + (size_t) header->NumberOfSymbols * IMAGE_SIZEOF_SYMBOL;

            for (DWORD i = 0; i < header->NumberOfSymbols; ++i)
            {
                IMAGE_SYMBOL symbol;
                // Symbol records are packed at 18 bytes each, so they are not aligned for direct
                // access and are copied out.
                std::memcpy (&symbol, symbols + (size_t) i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
                // Auxiliary records sit behind their symbol in another layout and must not be read
                // as symbols. With one of them after symbol 4, i becomes 5 here and the loop goes
                // on at 6.
                i += symbol.NumberOfAuxSymbols;

                // Section numbers count from 1; zero and negative values mark symbols that lie in
                // no section. Of the rest, only external and static symbols in code sections are
                // kept.
                if (symbol.SectionNumber <= 0 || symbol.SectionNumber > header->NumberOfSections
                    || (sections[symbol.SectionNumber - 1].Characteristics & IMAGE_SCN_CNT_CODE) == 0
                    || (symbol.StorageClass != IMAGE_SYM_CLASS_EXTERNAL && symbol.StorageClass != IMAGE_SYM_CLASS_STATIC))
                    continue;

                // A name of up to eight bytes is stored in the record, without a terminator when
                // it fills all eight, hence strnlen(). Otherwise the first four bytes are zero and
                // the next four give its offset in the table of long names.
                std::string name;

                if (symbol.N.Name.Short != 0)
                    name.assign (reinterpret_cast<const char*> (symbol.N.ShortName), strnlen (reinterpret_cast<const char*> (symbol.N.ShortName), 8));
                else if (const auto* text = at (stringsOffset + symbol.N.Name.Long, 1))
                    name.assign (text, strnlen (text, size - (stringsOffset + symbol.N.Name.Long)));

                // Section names (".text") and local labels name no function.
                if (! name.empty() && name[0] != '.')
                    functions.emplace_back (sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value, std::move (name));
            }
        }

        // Start of each function as an offset from the module's base, with its name as stored;
        // sorted once the constructor has finished.
        std::vector<std::pair<DWORD, std::string>> functions;
    };

    // Reading a binary's symbols is slow, so the table is built on the first question about a
    // module and kept for the later ones. The lock guards the shared map, as describeCaller() may
    // run on several threads.
    juce::String functionAt (HMODULE module, const juce::File& binary, DWORD offset)
    {
        static std::mutex lock;
        static std::map<HMODULE, std::unique_ptr<FunctionNames>> names;
        const std::lock_guard<std::mutex> guard (lock);

        auto& table = names[module];

        if (table == nullptr)
            table = std::make_unique<FunctionNames> (binary);

        return table->nameAt (offset);
    }

    // Null when the address lies in no module. The flags make the call take an address instead of
    // a name and leave the module's reference count alone, so the handle needs no release.
    HMODULE moduleContaining (const void* address)
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, static_cast<LPCWSTR> (address), &module);
        return module;
    }
}

namespace AllocationHooks
{
    ThreadRecord* threadRecord (bool create) noexcept
    {
        // The system's thread-local slots, not the compiler's, whose first use on a thread allocates.
        auto* record = static_cast<ThreadRecord*> (TlsGetValue (recordSlot));

        if (record == nullptr && create)
        {
            // Taken from the process heap directly, so that making the record does not pass
            // through the hooked runtime functions.
            record = new (HeapAlloc (GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof (ThreadRecord))) ThreadRecord();
            TlsSetValue (recordSlot, record);
        }

        return record;
    }

    void coverLoadedBinaries() noexcept
    {
        HMODULE modules[512];
        DWORD bytesNeeded = 0;

        if (! K32EnumProcessModules (GetCurrentProcess(), modules, sizeof (modules), &bytesNeeded))
            return;

        // bytesNeeded covers all modules, even those that did not fit: 600 modules on a 64-bit
        // system report 4800 bytes, and the limit keeps the loop within the 512 entries.
        const auto count = juce::jmin ((size_t) bytesNeeded / sizeof (HMODULE), std::size (modules));

        for (size_t i = 0; i < count; ++i)
            if (! isSystemModule (modules[i]))
                hookImports (modules[i]);
    }

    CallerInfo describeCaller (const void* address)
    {
        const auto module = moduleContaining (address);
        wchar_t path[MAX_PATH] {};

        if (module == nullptr || GetModuleFileNameW (module, path, MAX_PATH) == 0)
            return { "?", "?", {} };

        const auto offset = (juce::pointer_sized_uint) address - (juce::pointer_sized_uint) module;
        const juce::File binary { juce::String (path) };
        return { binary.getFileName(), functionAt (module, binary, (DWORD) offset), "0x" + juce::String::toHexString ((juce::int64) offset) };
    }

    // Goes by the function's name, where the Linux version goes by the binary. A caller whose
    // binary has no symbol table is named "?" and so never matches.
    bool setsUpThreadStorage (const CallerInfo& caller)
    {
        // MinGW emulates thread-local storage: a thread's first use of a variable allocates its
        // copy, and the thread library keeps its own per-thread records, both on first use.
        for (const auto* function :
             { "__emutls_get_address", "emutls_alloc", "pthread_setspecific", "pthread_getspecific", "pop_pthread_mem", "__pthread_self_lite", "pthread_self" })
            if (caller.function == function)
                return true;

        return false;
    }

    bool areAvailable() noexcept
    {
        return true;
    }
}
