/*
 * Sorts a system error code into no room, refused or failed by a fixed list.
 */
#include "platform/windows/error_result.h"

platform_result windows_error_result(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return platform_no_room;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return platform_refused;
    // Unlisted codes land here, even ERROR_SUCCESS, so a caller never gets platform_ok back.
    default:
        return platform_failed;
    }
}
