/*
 * Picks the target class for a parsed address by its scheme, handing the SSH settings only to SFTP
 * and the web settings to FTP, WebDAV and S3.
 */
#include "upload/Targets.h"

#include "upload/DavTarget.h"
#include "upload/FtpTarget.h"
#include "upload/LocalTarget.h"
#include "upload/S3Target.h"

namespace zelvora {

std::unique_ptr<ITarget> MakeTarget(const TTargetAddress& address, const TSshSettings& ssh,
                                    const TWebSettings& web) {
  if (address.Scheme == "file") return std::make_unique<TLocalTarget>(address.Path);
  if (address.Scheme == "ftps" || address.Scheme == "ftp")
    return std::make_unique<TFtpTarget>(address, web);
  if (address.Scheme == "davs" || address.Scheme == "dav")
    return std::make_unique<TDavTarget>(address, web);
  if (address.Scheme == "s3" || address.Scheme == "s3+http")
    return std::make_unique<TS3Target>(address, web);
  // Of the schemes ParseTargetAddress accepts, only sftp reaches this line; any other unmatched
  // scheme would land here too.
  return std::make_unique<TSftpTarget>(address, ssh);
}

}  // namespace zelvora
