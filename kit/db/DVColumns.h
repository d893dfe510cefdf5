#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/db/DVResultSet.h"
#include "kit/db/DVSqlValue.h"

namespace kit {

// Who gives a record its row id: the store (AUTOINCREMENT, read back after the insert) or the record
// itself (the back-end's id, written with the row).
enum class IdColumn { Generated, Written };

// A record's columns, declared once: name, how the field becomes a bound value, how a row fills it.
// From that one list come the record protocol's statement fragments, parameters, update arguments and
// row reading, so a column is never written in four places. `F` is the record's field struct (the
// value it swaps in under its lock); the "id" column is the record's own and is never listed.
//
//   static const DVColumns<Fields>& columns() {
//     static const DVColumns<Fields> c{{"title", &Fields::title}, {"price", &Fields::price}};
//     return c;
//   }
//
// DVEntity builds the whole entity protocol of a record from it (see DVBaseEntity.h).
template <class F>
class DVColumns {
 public:
  using Fields = F;

  struct Column {
    std::string name;
    std::function<DVSqlValue(const F&)> get;
    std::function<void(F&, const DVResultSet&)> set;

    // A plain field: integers, reals, bools, texts, blobs, dates and std::optional of each.
    template <class M>
    Column(std::string columnName, M F::*member) : name(std::move(columnName)) {
      get = [member](const F& fields) {
        if constexpr (std::is_enum_v<M>)
          return DVSqlValue(static_cast<std::int64_t>(fields.*member));
        else
          return DVSqlValue(fields.*member);
      };
      set = [member, n = name](F& fields, const DVResultSet& row) { fields.*member = readAs<M>(row, n); };
    }
    // A field kept in a BLOB in a coding of its own (JSON text, ...): `decode` gets the column's bytes,
    // null for SQL NULL.
    template <class M>
    Column(std::string columnName, M F::*member, DVBlob (*encode)(const std::type_identity_t<M>&),
           std::type_identity_t<M> (*decode)(const std::optional<DVBlob>&))
        : name(std::move(columnName)) {
      get = [member, encode](const F& fields) { return DVSqlValue(encode(fields.*member)); };
      set = [member, decode, n = name](F& fields, const DVResultSet& row) { fields.*member = decode(row.dataForColumn(n)); };
    }
    // A field whose column may hold values of several storage classes: `decode` gets the value as stored.
    template <class M>
    Column(std::string columnName, M F::*member, DVSqlValue (*encode)(const std::type_identity_t<M>&),
           std::type_identity_t<M> (*decode)(const DVSqlValue&))
        : name(std::move(columnName)) {
      get = [member, encode](const F& fields) { return encode(fields.*member); };
      set = [member, decode, n = name](F& fields, const DVResultSet& row) { fields.*member = decode(row.valueForColumn(n)); };
    }
    // Anything else: the value to bind, and how a row fills the fields.
    Column(std::string columnName, std::function<DVSqlValue(const F&)> getter,
           std::function<void(F&, const DVResultSet&)> setter)
        : name(std::move(columnName)), get(std::move(getter)), set(std::move(setter)) {}
  };

  DVColumns(std::initializer_list<Column> columns) : columns_(columns) {}
  DVColumns(IdColumn id, std::initializer_list<Column> columns) : id_(id), columns_(columns) {}

  const std::vector<Column>& columns() const { return columns_; }
  IdColumn idColumn() const { return id_; }

  // "(a, b) VALUES (:a, :b)"; "(id, a, b) VALUES (:id, :a, :b)" when the record writes its id.
  std::string insertFragment() const {
    std::string names, values;
    if (id_ == IdColumn::Written) {
      names = "id";
      values = ":id";
    }
    for (const auto& c : columns_) {
      if (!names.empty()) {
        names += ", ";
        values += ", ";
      }
      names += c.name;
      values += ":" + c.name;
    }
    return "(" + names + ") VALUES (" + values + ")";
  }
  // "a = ?, b = ? WHERE id = ?"
  std::string updateFragment() const {
    std::string text;
    for (const auto& c : columns_) {
      if (!text.empty()) text += ", ";
      text += c.name + " = ?";
    }
    return text + " WHERE id = ?";
  }
  // "ON CONFLICT(id) DO UPDATE SET a = excluded.a, b = excluded.b": appended to the insert, it writes
  // the row whether or not one with the id exists.
  std::string upsertFragment() const {
    std::string text;
    for (const auto& c : columns_) {
      if (!text.empty()) text += ", ";
      text += c.name + " = excluded." + c.name;
    }
    return "ON CONFLICT(id) DO UPDATE SET " + text;
  }
  // The insert fragment's parameters; `id` is bound only when the record writes its id.
  DVSqlParameters parameters(const F& fields, std::int32_t id = 0) const {
    DVSqlParameters parameters;
    if (id_ == IdColumn::Written) parameters.emplace("id", DVSqlValue(id));
    for (const auto& c : columns_) parameters.emplace(c.name, c.get(fields));
    return parameters;
  }
  DVSqlArguments updateArguments(const F& fields, std::int32_t id) const {
    DVSqlArguments arguments;
    arguments.reserve(columns_.size() + 1);
    for (const auto& c : columns_) arguments.push_back(c.get(fields));
    arguments.emplace_back(id);
    return arguments;
  }
  void read(F& fields, const DVResultSet& row) const {
    for (const auto& c : columns_) c.set(fields, row);
  }

  template <class M>
  static M readAs(const DVResultSet& row, const std::string& name) {
    // The row's own readers where it has them, so NULL and an unreadable value read as they always have.
    if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      return row.stringForColumn(name);
    } else if constexpr (std::is_same_v<M, std::optional<DVBlob>>) {
      return row.dataForColumn(name);
    } else if constexpr (std::is_same_v<M, std::optional<DVDate>>) {
      return row.dateForColumn(name);
    } else if constexpr (isOptional<M>::value) {
      if (row.columnIsNull(name)) return std::nullopt;
      return readAs<typename M::value_type>(row, name);
    } else if constexpr (std::is_same_v<M, bool>) {
      return row.boolForColumn(name);
    } else if constexpr (std::is_enum_v<M>) {
      return static_cast<M>(row.longForColumn(name));
    } else if constexpr (std::is_integral_v<M> && sizeof(M) <= 4) {
      return static_cast<M>(row.intForColumn(name));
    } else if constexpr (std::is_integral_v<M>) {
      return static_cast<M>(row.longForColumn(name));
    } else if constexpr (std::is_floating_point_v<M>) {
      return static_cast<M>(row.doubleForColumn(name));
    } else if constexpr (std::is_same_v<M, std::string>) {
      return row.stringForColumn(name).value_or(std::string());
    } else if constexpr (std::is_same_v<M, DVBlob>) {
      return row.dataForColumn(name).value_or(DVBlob());
    } else if constexpr (std::is_same_v<M, DVDate>) {
      return row.dateForColumn(name).value_or(DVDate());
    } else {
      static_assert(sizeof(M) == 0, "no column coding for this field type: declare a custom column");
    }
  }

 private:
  template <class T>
  struct isOptional : std::false_type {};
  template <class T>
  struct isOptional<std::optional<T>> : std::true_type {};

  IdColumn id_ = IdColumn::Generated;
  std::vector<Column> columns_;
};

}  // namespace kit
