/*
 * Sorts an errno value into three outcomes: no room (disk, quota or file size), refused
 * (permissions, path or file type), and failed for everything else, EIO included.
 */
#include "platform/linux/error_result.h"

#include <errno.h>

platform_result linux_error_result(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return platform_no_room;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
    case ETXTBSY:
        return platform_refused;
    default:
        return platform_failed;
    }
}
