// Where an opening library file is found.
#include "library/library_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The data folder seen from the folder of the installed programs ("../share/kestran" for the
// default layout), set by the build from the install folders.
#ifndef KESTRAN_DATA_FROM_PROGRAMS
#define KESTRAN_DATA_FROM_PROGRAMS "../share/kestran"
#endif

namespace {

constexpr const char* LIBRARY_NAME = "openlibr.bok";  // the library file's name everywhere

// The path of a file there that can be read, written without "." and ".." steps; else empty.
std::string readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return "";
  std::fclose(file);
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

// The library file in `data_folder` below the executable's folder, if it can be read.
std::string library_below_executable(const std::string& data_folder) {
  const std::string folder = executable_folder();
  if (folder.empty()) return "";
  return readable(folder + "/" + data_folder + "/" + LIBRARY_NAME);
}

// Whether `path` is a file (not a folder) that can be opened for reading.
bool readable_file(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

std::string executable_folder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, size_t(length));
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "" : folder.substr(0, slash == 0 ? 1 : slash);
}

std::string installed_library_path() {
  return library_below_executable(KESTRAN_DATA_FROM_PROGRAMS);
}

std::string build_tree_library_path() { return library_below_executable("share/kestran"); }

Library_file find_library_file(const std::string& name) {
  std::string path = name;
  if (path == LIBRARY_NAME && !readable_file(path)) {
    path = installed_library_path();
    if (path.empty()) path = build_tree_library_path();
    if (path.empty()) return {"", false};
  }
  return {path, readable_file(path)};
}
