/*
 * Default batch calls for targets whose requests cannot overlap. Each entry still unmarked goes
 * through Upload or Rename in order, and the first failure returns with its entry left unmarked.
 */
#include "upload/Target.h"

namespace zelvora {

bool ITarget::UploadAll(const std::vector<TUploadJob>& jobs, const TSentBytes& sent,
                        std::vector<bool>& done, TTargetError& error) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // done is indexed like jobs, so it must hold at least as many entries.
    if (done[i]) continue;
    if (!Upload(jobs[i].LocalFile, jobs[i].Path, sent, error)) return false;
    done[i] = true;
  }
  return true;
}

bool ITarget::RenameAll(const std::vector<std::pair<std::string, std::string>>& moves,
                        std::vector<bool>& done, TTargetError& error) {
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (done[i]) continue;
    if (!Rename(moves[i].first, moves[i].second, error)) return false;
    done[i] = true;
  }
  return true;
}

}  // namespace zelvora
