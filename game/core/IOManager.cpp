/*
 * Wraps stdio and turns away null paths, modes and handles before they reach the C library.
 */
#include "core/ItemManagers.h"

#include <sys/stat.h>

// A directory passes too, since only the status call counts.
bool IOManager::FileExists(const char* path) {
    struct stat status {};
    return path && ::stat(path, &status) == 0;
}

std::FILE* IOManager::OpenFile(const char* path, const char* mode) {
    return path && mode ? std::fopen(path, mode) : nullptr;
}

void IOManager::CreateEmptyFile(const char* path) {
    if (std::FILE* file = OpenFile(path, "w")) std::fclose(file);
}

void IOManager::CloseFile(std::FILE* file) {
    if (!file) return;
    std::fflush(file);
    std::fclose(file);
}
