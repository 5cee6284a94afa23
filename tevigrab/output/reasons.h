// The words for why the output folder could not do what it was asked, as the command's
// error lines give them after the name.
#pragma once

#include <string>

#include "tevigrab/output/output_folder.h"
#include "tevigrab/output/put_result.h"

namespace tevigrab::output {

// Why a file could not be put in place: "the file is read-only".
std::string ReasonOf(const PutResult& put);

// Why a folder could not be opened or made: "it is a symbolic link".
std::string ReasonOf(const OpenedFolder& opened);

// Why a file the run made could not be removed: "it holds another program's file".
std::string LeftReasonOf(const PutResult& put);

}  // namespace tevigrab::output
