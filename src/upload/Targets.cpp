#include "upload/Targets.h"

#include "upload/LocalTarget.h"

namespace zelvora {

std::unique_ptr<ITarget> MakeTarget(const TTargetAddress& address, const TSshSettings& ssh) {
  if (address.Scheme == "file") return std::make_unique<TLocalTarget>(address.Path);
  return std::make_unique<TSftpTarget>(address, ssh);
}

}  // namespace zelvora
