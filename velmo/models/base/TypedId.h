#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace velmo {

// A row id that knows what it identifies: an advert id cannot be passed where a member id is wanted.
// Construction from a bare integer is explicit; value() hands the integer back for SQL and JSON.
template <class Tag>
class TypedId {
 public:
  constexpr TypedId() = default;
  constexpr explicit TypedId(std::int32_t value) : value_(value) {}
  constexpr std::int32_t value() const { return value_; }
  // Ids the back-end hands out are positive; 0 means "none".
  constexpr bool isValid() const { return value_ > 0; }
  constexpr auto operator<=>(const TypedId&) const = default;

 private:
  std::int32_t value_ = 0;
};

using AdvertId = TypedId<struct AdvertIdTag>;
using MemberId = TypedId<struct MemberIdTag>;
using CategoryId = TypedId<struct CategoryIdTag>;
using AttributeId = TypedId<struct AttributeIdTag>;
using EntryId = TypedId<struct EntryIdTag>;
using PictureId = TypedId<struct PictureIdTag>;
using SearchJobId = TypedId<struct SearchJobIdTag>;

}  // namespace velmo

template <class Tag>
struct std::hash<velmo::TypedId<Tag>> {
  std::size_t operator()(const velmo::TypedId<Tag>& id) const noexcept { return std::hash<std::int32_t>{}(id.value()); }
};
