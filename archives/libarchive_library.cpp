/*
 * Binds libarchive at run time rather than at link time. The first call of Libarchive() opens the
 * shared library, looks up each function by its C name and keeps the pointers in a static table
 * that later calls share. The table is all or nothing, so a caller tests one pointer and not each
 * function. A failed load is remembered too and not tried again in the same run.
 */
#include "archives/libarchive_library.h"

#include <dlfcn.h>

#include <optional>

namespace archives {
namespace {

// Function is deduced from the field of the table, so the untyped address from dlsym takes the
// signature that libarchive's header declares. Nothing checks that name and field belong together.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<LibarchiveFunctions> Load() {
    // Never closed: its functions are called until the run ends.
    void* const library = dlopen(kLibarchiveFile, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    LibarchiveFunctions f;
    // The first missing name stops the chain and leaves the later fields null; such a table is
    // never returned. A field added to LibarchiveFunctions needs its line here, or it stays null
    // in a table that counts as bound.
    const bool bound = Bind(library, "archive_read_new", f.readNew) &&
                       Bind(library, "archive_read_free", f.readFree) &&
                       Bind(library, "archive_read_support_filter_all", f.supportFilterAll) &&
                       Bind(library, "archive_read_support_format_zip", f.supportZip) &&
                       Bind(library, "archive_read_support_format_7zip", f.support7zip) &&
                       Bind(library, "archive_read_support_format_lha", f.supportLha) &&
                       Bind(library, "archive_read_support_format_rar", f.supportRar) &&
                       Bind(library, "archive_read_support_format_rar5", f.supportRar5) &&
                       Bind(library, "archive_read_support_format_cab", f.supportCab) &&
                       Bind(library, "archive_read_support_format_tar", f.supportTar) &&
                       Bind(library, "archive_read_set_format_option", f.setFormatOption) &&
                       Bind(library, "archive_read_open_fd", f.openFd) &&
                       Bind(library, "archive_read_open_memory", f.openMemory) &&
                       Bind(library, "archive_read_next_header", f.nextHeader) &&
                       Bind(library, "archive_format", f.format) &&
                       Bind(library, "archive_read_data", f.readData) &&
                       Bind(library, "archive_read_data_block", f.readDataBlock) &&
                       Bind(library, "archive_error_string", f.errorString) &&
                       Bind(library, "archive_errno", f.errorNumber) &&
                       Bind(library, "archive_entry_pathname", f.entryPathname) &&
                       Bind(library, "archive_entry_hardlink", f.entryHardlink) &&
                       Bind(library, "archive_entry_filetype", f.entryFiletype) &&
                       Bind(library, "archive_entry_is_encrypted", f.entryIsEncrypted) &&
                       Bind(library, "archive_entry_size_is_set", f.entrySizeIsSet) &&
                       Bind(library, "archive_entry_size", f.entrySize);
    if (!bound) {
        // Closing is right only here, as none of the pointers has left this function.
        dlclose(library);
        return std::nullopt;
    }
    return f;
}

}  // namespace

const char kLibarchiveFile[] = TEVI_LIBARCHIVE_FILE;

const LibarchiveFunctions* Libarchive() {
    static const std::optional<LibarchiveFunctions> loaded = Load();
    return loaded ? &*loaded : nullptr;
}

}  // namespace archives
