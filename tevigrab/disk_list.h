// The --disks listing: what each disk of a D88 image is, one line for each.
#pragma once

#include <cstdint>
#include <string>

#include "area_coverage.h"
#include "catalogue.h"
#include "d88.h"
#include "name_encoding.h"
#include "tevidos.h"

// The media type byte as users know it: 2D, 2DD, 2HD, or the byte in hexadecimal (30h).
std::string MediaName(int mediaType);

// The catalogue's entry for disk index of the image at imagePath: from its header when the
// disk is selected (its name read in encoding), else saying that the header could not be
// read, as the error line does.
catalogue::DiskEntry DiskEntryOf(const D88& image, const std::string& imagePath, int index,
                                 bool selected, NameEncoding encoding);

// Adds to disk what its TEVI-DOS volume's directory, read as systemRead records, shows.
void AddVolume(catalogue::DiskEntry& disk, const tevidos::Directory& directory,
               const tevidos::AreaCoverage& systemRead);

// Prints a header line, then one line for each disk of the open image: its number (as
// --disk takes it), its name read in encoding, its media type, whether it is write-
// protected and whether it holds a TEVI-DOS volume; or one line saying that imagePath
// holds no disk. Enters each disk in the catalogue when catalogued. systemArea
// (tevidos::kSystemAreaSize bytes) receives each disk's SystemArea in turn. False when a
// disk header could not be read.
bool ListDisks(D88& image, const std::string& imagePath, std::uint8_t* systemArea,
               NameEncoding encoding, bool catalogued);
