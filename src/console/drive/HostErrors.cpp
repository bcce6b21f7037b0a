/*
 * Maps host errno values to the console's ErrorCode. refusalOf serves operations on names and
 * returns the caller's chosen code for every errno it does not list. transferFailureOf serves
 * reads and writes and turns anything unlisted into DeviceIoError.
 */
#include "console/drive/HostErrors.h"

#include <cerrno>

namespace keldoran {

ErrorCode refusalOf(int error, ErrorCode notFound) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return ErrorCode::PathFileAccessError;
    case EROFS:
      return ErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::DiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyFiles;
    case EIO:
      return ErrorCode::DeviceIoError;
    default:
      // ENOENT, ENOTDIR and every other unlisted value end up here.
      return notFound;
  }
}

ErrorCode transferFailureOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // over the file size limit (`ulimit -f`): no more room for this file
      return ErrorCode::DiskFull;
    case EROFS:
      return ErrorCode::PermissionDenied;
    default:
      return ErrorCode::DeviceIoError;
  }
}

}  // namespace keldoran
