#pragma once
// The target an address names.

#include <memory>

#include "upload/SftpTarget.h"
#include "upload/Target.h"
#include "upload/TargetAddress.h"

namespace zelvora {

std::unique_ptr<ITarget> MakeTarget(const TTargetAddress& address, const TSshSettings& ssh);

}  // namespace zelvora
