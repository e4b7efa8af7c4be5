// Driven by bench/download_bench: one DownloadUrlToFile of one URL into one file, as the
// controller makes it; prints the bytes fetched.
#include <cstdio>

#include "actions/download.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_file WINDOWS-PATH URL\n");
    return 2;
  }
  int result = DownloadUrlToFile(argv[2], argv[1]);
  if (result <= 0) {
    std::fprintf(stderr, "download_file: %s failed\n", argv[2]);
    return 1;
  }
  std::printf("%d\n", result);
  return 0;
}
