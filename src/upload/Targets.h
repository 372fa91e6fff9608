#pragma once
// The target an address names.

#include <memory>

#include "upload/SftpTarget.h"
#include "upload/Target.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

namespace zelvora {

// ssh goes to sftp:// targets, web to ftps://, ftp://, davs://, dav://,
// s3:// and s3+http://.
std::unique_ptr<ITarget> MakeTarget(const TTargetAddress& address, const TSshSettings& ssh,
                                    const TWebSettings& web);

}  // namespace zelvora
