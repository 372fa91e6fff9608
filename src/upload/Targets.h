#pragma once
// The target an address names.

#include <memory>
#include <string>

#include "upload/SftpTarget.h"
#include "upload/Target.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

namespace zelvora {

// ssh goes to sftp:// targets, web to ftps://, ftp://, davs://, dav://,
// s3:// and s3+http://.
// How many connections a publish to the scheme's targets uses unless told:
// SFTP waits for a round trip at each step of each file, and an SSH server
// takes many connections, as S3 storage takes many requests; FTP hosts often
// allow a few per address; a folder of this computer needs one.
int UsualConnections(const std::string& scheme);

std::unique_ptr<ITarget> MakeTarget(const TTargetAddress& address, const TSshSettings& ssh,
                                    const TWebSettings& web);

}  // namespace zelvora
