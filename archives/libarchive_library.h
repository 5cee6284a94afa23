// libarchive's functions that the archive reader calls, loaded the first time an archive is
// read: a run over images never loads the library and those it needs in turn (libxml2, ICU,
// libstdc++), which took longer than listing a whole image.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace archives {

struct LibarchiveFunctions {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_filter_all) supportFilterAll = nullptr;
    decltype(&archive_read_support_format_zip) supportZip = nullptr;
    decltype(&archive_read_support_format_7zip) support7zip = nullptr;
    decltype(&archive_read_support_format_lha) supportLha = nullptr;
    decltype(&archive_read_support_format_rar) supportRar = nullptr;
    decltype(&archive_read_support_format_rar5) supportRar5 = nullptr;
    decltype(&archive_read_support_format_cab) supportCab = nullptr;
    decltype(&archive_read_support_format_tar) supportTar = nullptr;
    decltype(&archive_read_set_format_option) setFormatOption = nullptr;
    decltype(&archive_read_open_fd) openFd = nullptr;
    decltype(&archive_read_open_memory) openMemory = nullptr;
    decltype(&archive_read_next_header) nextHeader = nullptr;
    decltype(&archive_format) format = nullptr;
    decltype(&archive_read_data) readData = nullptr;
    decltype(&archive_read_data_block) readDataBlock = nullptr;
    decltype(&archive_error_string) errorString = nullptr;
    decltype(&archive_errno) errorNumber = nullptr;
    decltype(&archive_entry_pathname) entryPathname = nullptr;
    decltype(&archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&archive_entry_filetype) entryFiletype = nullptr;
    decltype(&archive_entry_is_encrypted) entryIsEncrypted = nullptr;
    decltype(&archive_entry_size_is_set) entrySizeIsSet = nullptr;
    decltype(&archive_entry_size) entrySize = nullptr;
};

// The library's file, as the system's loader finds it.
extern const char kLibarchiveFile[];

// The functions, loaded once for the whole run (by whichever thread asks first); null when
// this system has no libarchive to load, or one without them.
const LibarchiveFunctions* Libarchive();

}  // namespace archives
