/* The least work a TEVI-DOS extraction can be: one read of the whole image into one buffer,
 * then for each file one open, one write from that buffer (the file's pieces between the
 * sector headers gathered by writev) and one close, with none of TEVIGRAB's checks. The
 * benchmark times TEVIGRAB against it. It reads only images laid out as the project's image
 * writer lays them out (one disk, tracks of sectors 1 to 9 in order, 1,024 bytes each).
 * Usage: floor_writer IMAGE.d88 OUTPUT-FOLDER */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kHeader = 688, kSectorHeader = 16, kSector = 1024, kMostPieces = 1024 };

static unsigned long le32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (unsigned long)bytes[3] << 24;
}

/* The data of the given sector of the disk, counted from track 0 sector 1. */
static unsigned char* sector(unsigned char* image, unsigned long index) {
    const unsigned long track = le32(image + 32 + 4 * (index / 9));
    return image + track + (index % 9) * (kSectorHeader + kSector) + kSectorHeader;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int in = open(argv[1], O_RDONLY);
    struct stat status;
    if (in < 0 || fstat(in, &status) != 0) return 1;
    unsigned char* image = malloc((size_t)status.st_size);
    if (image == NULL || read(in, image, (size_t)status.st_size) != status.st_size) return 1;
    close(in);

    /* The directory's sectors, 5 to 9 of track 0, side by side. */
    unsigned char system[5 * kSector];
    for (int i = 0; i < 5; ++i) memcpy(system + i * kSector, sector(image, 4 + i), kSector);
    const unsigned char* record = system + 32;
    const int folder = open(argv[2], O_PATH | O_DIRECTORY);
    unsigned long start = 0;
    for (; record[0] != 0xFF; record += 16) {
        char name[16];
        int length = 0;
        for (int i = 0; i < 11; ++i) {
            if (i == 8) name[length++] = '.';
            if (record[i] != ' ') name[length++] = (char)record[i];
        }
        name[length] = '\0';
        const unsigned long size = record[12] | record[13] << 8 | (unsigned long)record[14] << 16;
        struct iovec pieces[kMostPieces];
        int count = 0;
        for (unsigned long at = start; at < start + size && count < kMostPieces; ++count) {
            const unsigned long inSector = at % kSector;
            const unsigned long take =
                kSector - inSector < start + size - at ? kSector - inSector : start + size - at;
            pieces[count].iov_base = sector(image, 9 + at / kSector) + inSector;
            pieces[count].iov_len = take;
            at += take;
        }
        const int out = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || writev(out, pieces, count) != (ssize_t)size || close(out) != 0) return 1;
        start += size;
    }
    return 0;
}
