// The words for why the output folder could not put a file in place, open a folder or
// remove what it made.
#include "tevigrab/output/reasons.h"

namespace tevigrab::output {

std::string ReasonOf(const PutResult& put) {
    switch (put.reason) {
        case PutReason::kSystem:
            return common::DescribeSystemError(put.error);
        case PutReason::kIsTheImage:
            return "it is the image being read";
        case PutReason::kIsAnImageOfTheRun:
            return "it is an image of this run";
        case PutReason::kReadOnly:
            return "the file is read-only";
        case PutReason::kFolderInTheWay:
            return "a folder of that name exists";
        case PutReason::kChangedMeanwhile:
            return "another program changed it meanwhile";
        case PutReason::kAclUnreadable:
            return "its access control list could not be read";
        case PutReason::kShortName:
            return "it is the short name of " + put.longName;
        case PutReason::kReadBackDiffers:
            return "the new copy read back did not hold what was written";
    }
    return {};
}

std::string ReasonOf(const OpenedFolder& opened) {
    return opened.failure == FolderFailure::kSymbolicLink
               ? "it is a symbolic link"
               : common::DescribeSystemError(opened.error);
}

std::string LeftReasonOf(const PutResult& put) {
    return put.left == LeftFile::kAnothers ? "it holds another program's file"
                                           : common::DescribeSystemError(put.leftError);
}

}  // namespace tevigrab::output
