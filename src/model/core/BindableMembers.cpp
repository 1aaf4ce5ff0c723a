#include "model/core/BindableMembers.h"

#include <stdexcept>
#include <string>

namespace pelmorant {

BindMemberList::BindMemberList(std::vector<BindMember> members) : members_(std::move(members)) {
  for (std::size_t index = 0; index < members_.size(); ++index) {
    if (!indexByName_.emplace(members_[index].Name, index).second) {
      throw std::invalid_argument("members: the name " + std::string(members_[index].Name) + " is listed twice");
    }
  }
}

std::optional<std::size_t> BindMemberList::Find(std::string_view name) const {
  const auto found = indexByName_.find(name);
  if (found == indexByName_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pelmorant
