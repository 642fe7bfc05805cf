#include "hotspot-link/talkgroup_names.h"

#include <algorithm>

#include "common/utf8.h"

namespace harnwick {

namespace {

std::size_t slot_hash(std::uint32_t id, std::size_t mask) {
  return (static_cast<std::size_t>(id) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

}  // namespace

std::size_t TalkgroupNames::index_of(std::uint32_t id) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot_hash(id, mask);
  while (slots_[i].at != 0 && slots_[i].id != id) i = (i + 1) & mask;
  return i;
}

std::string_view TalkgroupNames::name_at(std::uint32_t at) const {
  const std::size_t start = at - 1;
  const std::size_t len = static_cast<unsigned char>(names_[start]) | static_cast<std::size_t>(static_cast<unsigned char>(names_[start + 1])) << 8;
  return std::string_view(names_).substr(start + 2, len);
}

std::uint32_t TalkgroupNames::append_name(std::string_view name) {
  const std::size_t start = names_.size();
  names_.push_back(static_cast<char>(name.size() & 0xFF));
  names_.push_back(static_cast<char>(name.size() >> 8));
  names_.append(name);
  return static_cast<std::uint32_t>(start + 1);
}

void TalkgroupNames::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 4, Slot{});
  for (const Slot& s : old) {
    if (s.at != 0) slots_[index_of(s.id)] = s;
  }
  // Room for the names of the ids this table takes before it grows again, at the mean record
  // size so far: the block is then not copied at each doubling of a long burst of rows.
  const std::size_t ids = std::min(max_ids_, slots_.size() * 3 / 4);
  const std::size_t mean = size_ == 0 ? 16 : names_.size() / size_ + 1;
  names_.reserve(ids * mean);
}

void TalkgroupNames::compact() {
  std::string old;
  old.swap(names_);
  names_.reserve(old.size() - stale_bytes_);
  for (Slot& s : slots_) {
    if (s.at == 0) continue;
    const std::size_t start = s.at - 1;
    const std::size_t len = static_cast<unsigned char>(old[start]) | static_cast<std::size_t>(static_cast<unsigned char>(old[start + 1])) << 8;
    s.at = static_cast<std::uint32_t>(names_.size() + 1);
    names_.append(old, start, len + 2);
  }
  stale_bytes_ = 0;
}

void TalkgroupNames::set(std::uint32_t id, std::string_view name) {
  name = utf8_prefix(name, max_chars_);
  if (name.size() > 0xFFFF) name = utf8_prefix(name.substr(0, 0xFFFF), max_chars_);  // never with sane bounds
  if (!slots_.empty()) {
    Slot& s = slots_[index_of(id)];
    if (s.at != 0) {
      const std::string_view old = name_at(s.at);
      if (old == name) return;
      if (name.size() <= old.size()) {  // written over in place
        const std::size_t start = s.at - 1;
        stale_bytes_ += old.size() - name.size();
        names_[start] = static_cast<char>(name.size() & 0xFF);
        names_[start + 1] = static_cast<char>(name.size() >> 8);
        names_.replace(start + 2, name.size(), name);
        return;
      }
      stale_bytes_ += old.size() + 2;
      s.at = append_name(name);
      if (stale_bytes_ > 65536 && stale_bytes_ * 2 > names_.size()) compact();
      return;
    }
  }
  if (size_ >= max_ids_) return;
  if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  Slot& s = slots_[index_of(id)];
  s.id = id;
  s.at = append_name(name);
  ++size_;
}

std::optional<std::string_view> TalkgroupNames::find(std::uint32_t id) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& s = slots_[index_of(id)];
  if (s.at == 0) return std::nullopt;
  return name_at(s.at);
}

}  // namespace harnwick
