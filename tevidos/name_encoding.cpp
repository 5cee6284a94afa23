// Names from the disk as stored or decoded from Shift_JIS.
#include "tevidos/name_encoding.h"

#include "tevidos/shift_jis.h"

namespace tevidos {

std::string NameText(std::string_view stored, NameEncoding encoding) {
    return encoding == NameEncoding::kShiftJis ? shift_jis::ToUtf8(stored) : std::string(stored);
}

std::size_t NameColumns(std::string_view text, NameEncoding encoding) {
    return encoding == NameEncoding::kShiftJis ? shift_jis::Columns(text) : text.size();
}

}  // namespace tevidos
