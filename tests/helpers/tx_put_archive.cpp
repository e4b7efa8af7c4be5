// Runs one log upload in a process of its own, so that a test can start it under another
// clock (faketime) than its own.
// Usage: tx_put_archive ACCESS_KEY_ID SECRET OBJECT_KEY ARCHIVE_WINDOWS_PATH
#include <stdio.h>

#include "logupload/s3_upload.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: tx_put_archive ACCESS_KEY_ID SECRET OBJECT_KEY ARCHIVE_WINDOWS_PATH\n");
    return 2;
  }
  PutLogArchive(argv[1], argv[2], argv[3], argv[4]);
  return 0;
}
