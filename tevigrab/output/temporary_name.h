// The names of the temporary files a run keeps beside the files it writes into a folder.
#pragma once

#include <string>

// The temporary names of one output folder: ".TEVIGRAB-", the process number, characters
// drawn at random and the attempt, so that no one can make them in advance; longer than
// the 13 characters of any name a disk can give, so never one of them.
class TemporaryNames {
  public:
    explicit TemporaryNames(unsigned long process);

    // The name for attempt (0 first; the next when that one is taken), ending in suffix.
    // Every file of the folder takes the first free one in turn: the folder finds a name it
    // has just seen faster than a new one.
    std::string Name(unsigned attempt, const char* suffix = ".tmp") const;

  private:
    std::string stem;  // all but the attempt and the suffix
};
