#pragma once
// Publishing a finished gallery: checks it, sends what the target lacks in
// a safe order, each file under a temporary name renamed into place, and
// removes from the target what an earlier publish sent there that the
// gallery no longer has. The gallery index keeps the record of what was
// sent to each target, so that a publish with nothing changed sends
// nothing without asking the server, and an interrupted one resumes.

#include <string>

#include "upload/PublishTypes.h"
#include "upload/PublishedFiles.h"
#include "upload/Target.h"

namespace zelvora {

TPublishResult PublishGallery(const std::string& folder, ITarget& target,
                              const std::string& targetKey, IPublishHost& host,
                              const TPublishOptions& options);

}  // namespace zelvora
