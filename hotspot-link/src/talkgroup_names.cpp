#include "hotspot-link/talkgroup_names.h"

#include <cstring>

#include "common/utf8.h"

namespace harnwick {

namespace {

// Bytes a name's record can take: two of length and at most four per character.
std::size_t max_record_bytes(std::size_t max_chars) { return 2 + (max_chars >= 0x3FFF ? 0xFFFF : max_chars * 4); }

std::size_t record_length(const char* record) {
  return static_cast<unsigned char>(record[0]) | static_cast<std::size_t>(static_cast<unsigned char>(record[1])) << 8;
}

}  // namespace

std::size_t TalkgroupNames::index_of(std::uint32_t id) const {
  // Fibonacci hashing spreads neighbouring ids; the top bits of its product with the table's
  // size pick the slot (the size need not be a power of two).
  const auto spread = static_cast<std::uint64_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32);
  std::size_t i = static_cast<std::size_t>((spread * slot_count_) >> 32);
  const Slot* table = slots();
  while (table[i].at != 0 && table[i].id != id) {
    if (++i == slot_count_) i = 0;
  }
  return i;
}

std::string_view TalkgroupNames::name_at(std::uint32_t at) const {
  const char* record = names() + (at - 1);
  return std::string_view(record + 2, record_length(record));
}

std::uint32_t TalkgroupNames::append_name(std::string_view name) {
  const std::size_t start = names_size_;
  char* record = names() + start;
  record[0] = static_cast<char>(name.size() & 0xFF);
  record[1] = static_cast<char>(name.size() >> 8);
  if (!name.empty()) std::memcpy(record + 2, name.data(), name.size());
  names_size_ += 2 + name.size();
  return static_cast<std::uint32_t>(start + 1);
}

void TalkgroupNames::allocate() {
  slot_count_ = max_ids_ + max_ids_ / 4 + 1;
  names_start_ = slot_count_ * sizeof(Slot);
  // Room for max_ids names of the longest kind as often again in stale records (more makes a
  // compaction due), and then some: only the pages written are ever backed.
  names_capacity_ = 2 * max_ids_ * max_record_bytes(max_chars_) + 65536;
  block_ = MemoryBlock(names_start_ + names_capacity_);
}

void TalkgroupNames::compact() {
  std::string live;
  live.reserve(names_size_ - stale_bytes_);
  Slot* table = slots();
  for (std::size_t i = 0; i < slot_count_; ++i) {
    Slot& s = table[i];
    if (s.at == 0) continue;
    const char* record = names() + (s.at - 1);
    s.at = static_cast<std::uint32_t>(live.size() + 1);
    live.append(record, 2 + record_length(record));
  }
  if (!live.empty()) std::memcpy(names(), live.data(), live.size());
  names_size_ = live.size();
  stale_bytes_ = 0;
}

void TalkgroupNames::set(std::uint32_t id, std::string_view name) {
  name = utf8_prefix(name, max_chars_);
  if (name.size() > 0xFFFF) name = utf8_prefix(name.substr(0, 0xFFFF), max_chars_);  // never with sane bounds
  if (slot_count_ != 0) {
    Slot& s = slots()[index_of(id)];
    if (s.at != 0) {
      const std::string_view old = name_at(s.at);
      if (old == name) return;
      const std::size_t start = s.at - 1;
      if (name.size() <= old.size()) {  // written over in place
        stale_bytes_ += old.size() - name.size();
        char* record = names() + start;
        record[0] = static_cast<char>(name.size() & 0xFF);
        record[1] = static_cast<char>(name.size() >> 8);
        if (!name.empty()) std::memmove(record + 2, name.data(), name.size());
        return;
      }
      // A longer name goes to the end; the old record becomes stale (a compaction first keeps
      // it, as the slot still refers to it).
      const std::size_t old_record = 2 + old.size();
      if (!fits(name)) compact();
      if (!fits(name)) return;  // never: the names kept always fit after a compaction
      s.at = append_name(name);
      stale_bytes_ += old_record;
      if (stale_bytes_ > 65536 && stale_bytes_ * 2 > names_size_) compact();
      return;
    }
  }
  if (size_ >= max_ids_) return;
  if (slot_count_ == 0) allocate();
  if (!fits(name)) compact();
  if (!fits(name)) return;  // never, as above
  Slot& s = slots()[index_of(id)];
  s.id = id;
  s.at = append_name(name);
  ++size_;
}

std::optional<std::string_view> TalkgroupNames::find(std::uint32_t id) const {
  if (slot_count_ == 0) return std::nullopt;
  const Slot& s = slots()[index_of(id)];
  if (s.at == 0) return std::nullopt;
  return name_at(s.at);
}

}  // namespace harnwick
