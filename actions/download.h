// Fetching one file from an address on the worker thread: the updater of an update job, the
// notice image, the remote-support program.
#pragma once

// Fetches the body at `pszUrl` into the file `pszPath` and gives its size in bytes, or 0 when
// the download failed. The body is written to a temporary file beside the target (its name
// and ".part", or "~tx.part" where a path of 255 to 259 characters leaves no room), which
// replaces the target only when the whole body has arrived with a 2xx status, is not empty,
// matches the Content-Length the server announced and holds no S3 error document; on every
// failure (an empty body included) the target keeps what it held (or stays absent).
// Writes nothing to the log.
int DownloadUrlToFile(const char* pszUrl, const char* pszPath);
