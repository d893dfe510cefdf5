#pragma once

// One value of each attribute type the insertion form offers (1 to 11): how a member gives it on the form
// and to kivano-cli, what the save body's "Attributes" carries for it, what the back-end holds then, and
// how the form's row and `kivano-cli show` print it (in German). With the own adverts below, whose values
// an edit that changes only the price must send again as they are stored. The screen tests and the CLI
// tests run the same rows.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testsupport {

// A value as the back-end holds it: the entry, the number, the text, the date (API form).
struct HeldValue {
  int entryId = 0;
  std::optional<double> number = std::nullopt;
  std::optional<std::string> text = std::nullopt;
  std::optional<std::string> date = std::nullopt;
  friend bool operator==(const HeldValue&, const HeldValue&) = default;
};

inline void PrintTo(const HeldValue& v, std::ostream* out) {
  *out << "{entry " << v.entryId;
  if (v.number) *out << ", number " << *v.number;
  if (v.text) *out << ", text \"" << *v.text << "\"";
  if (v.date) *out << ", date " << *v.date;
  *out << "}";
}

// The values of one attribute as the back-end (the stand-in's advert) holds them.
template <class Advert>
std::vector<HeldValue> heldValues(const Advert& advert, int attributeId) {
  std::vector<HeldValue> values;
  for (const auto& v : advert.values)
    if (v.attributeId == attributeId) values.push_back({v.entryId, v.number, v.text, v.date});
  return values;
}

// Every value the back-end holds but the price's, in a fixed order.
using StoredValue =
    std::tuple<int, int, std::optional<double>, std::optional<std::string>, std::optional<std::string>>;
template <class Advert>
std::vector<StoredValue> valuesButThePrice(const Advert& advert) {
  std::vector<StoredValue> values;
  for (const auto& v : advert.values)
    if (v.attributeId != 1) values.emplace_back(v.attributeId, v.entryId, v.number, v.text, v.date);
  std::sort(values.begin(), values.end());
  return values;
}

struct AdvertValueCase {
  int type;
  int categoryId;
  int attributeId;
  const char* name;  // the attribute's German name
  // Script steps on the insertion form: open the attribute's row, choose or type, back on the form.
  const char* formSteps;
  const char* cliValue;  // kivano-cli post --attribute ID=VALUE
  const char* formRow;   // the row's value text on the form
  const char* shown;     // the value of kivano-cli show's line
  const char* sent;      // the save body's "Attributes" value
  std::vector<HeldValue> held;
};

inline const std::vector<AdvertValueCase>& advertValueCases() {
  static const std::vector<AdvertValueCase> cases = {
      {1,
       113,
       30,
       "Marke",
       "scroll-to 30\ntap 30\nwait\ntap @entry:3002\nwait\n",
       "3002",
       "BMW",
       "BMW",
       "3002",
       {{3002}}},
      {2,
       113,
       32,
       "Treibstoff",
       "scroll-to 32\ntap 32\nwait\ntap @entry:3202\nwait\n",
       "3202",
       "Diesel",
       "Diesel",
       "3202",
       {{3202}}},
      {3,
       113,
       33,
       "Getriebe",
       "scroll-to 33\ntap 33\nwait\ntap @entry:3302\nwait\n",
       "3302",
       "Schaltgetriebe",
       "Schaltgetriebe",
       "3302",
       {{3302}}},
      {5,
       113,
       34,
       "Farbe",
       "scroll-to 34\ntap 34\nwait\ntap @entry:3401\nwait\n",
       "3401",
       "Schwarz",
       "Schwarz",
       "3401",
       {{3401, std::nullopt, "3401"}}},
      {6,
       113,
       35,
       "Kilometerstand",
       "scroll-to 35\ntap 35\nwait\ntype 45000\nback\nwait\n",
       "45000",
       "45000",
       "45\u2019000 km",
       "45000",
       {{0, 45000.0}}},
      {7,
       410,
       28,
       "Zimmer",
       "scroll-to 28\ntap 28\nwait\ntap \"3 \u00BD\"\nwait\n",
       "3.5",
       "3 \u00BD",
       "3.5 Zimmer",
       "3.500000",
       {{0, 3.5}}},
      {8,
       410,
       36,
       "Verf\u00FCgbar ab",
       "scroll-to 36\ntap 36\nwait\ntype 01.03.2027\ntap @apps.action.ok\nwait\n",
       "2027-03-01",
       "01.03.2027",
       "01.03.2027",
       "2027-03-01T00:00:00",
       {{0, std::nullopt, std::nullopt, "2027-03-01T00:00:00"}}},
      {9,
       410,
       37,
       "Balkon",
       "scroll-to \"{@attribute:37} switch\"\ntap \"{@attribute:37} switch\"\nwait\n",
       "3701",
       "",
       "Ja",
       "3701",
       {{3701}}},
      {4,
       14,
       40,
       "Firma",
       "scroll-to 40\ntap 40\nwait\ntype Muster AG\ntap @apps.action.ok\nwait\n",
       "Muster AG",
       "Muster AG",
       "Muster AG",
       "Muster AG",
       {{0, std::nullopt, "Muster AG"}}},
      {10,
       14,
       38,
       "Anstellungsart",
       "scroll-to 38\ntap 38\nwait\ntap @entry:3802\nwait\n",
       "3802",
       "Tempor\u00E4r",
       "Tempor\u00E4r",
       "3802",
       {{3802}}},
      {11,
       14,
       39,
       "Arbeitspensum",
       "scroll-to 39\ntap 39\nwait\ntap @entry:3902\nwait\n",
       "3902",
       "80%",
       "80%",
       "3902",
       {{3902}}},
  };
  return cases;
}

// The categories of the rows above, each with the script steps that choose it on the form.
inline const std::vector<std::pair<int, const char*>>& advertValueCategories() {
  static const std::vector<std::pair<int, const char*>> categories = {
      {113,
       "scroll-to category_0\ntap category_0\nwait\ntap @category:4\nwait\n"
       "scroll-to category_1\ntap category_1\nwait\ntap @category:113\nwait\n"},
      {410,
       "scroll-to category_0\ntap category_0\nwait\ntap @category:16\nwait\n"
       "scroll-to category_1\ntap category_1\nwait\ntap @category:410\nwait\n"},
      {14, "scroll-to category_0\ntap category_0\nwait\ntap @category:14\nwait\n"},
  };
  return categories;
}

// An own advert of max's, as the back-end holds it before an edit, and per attribute the value an edit
// that changes only the price sends again and the form's row shows.
struct StoredAdvertCase {
  int categoryId;
  const char* title;
  std::vector<std::pair<std::string, std::string>> attributes;  // the "Attributes" it was saved with
  struct Value {
    int attributeId;
    const char* sent;     // sent again by the edit
    const char* formRow;  // the row shows ("" for the balcony's switch)
  };
  std::vector<Value> values;
};

inline const std::vector<StoredAdvertCase>& storedAdvertCases() {
  static const std::vector<StoredAdvertCase> cases = {
      {113,
       "Audi A4 Avant mit zwei Treibstoffen",
       {{"208", "1"},
        {"207", "15219"},
        {"1", "21500"},
        {"30", "3001"},
        {"31", "3102"},
        {"4", "2019"},
        {"35", "45000"},
        {"32", "3202,3201"},
        {"33", "3302"},
        {"34", "3401"}},
       {{208, "1", "Verkaufen"},
        {207, "15219", "Festpreis"},
        {30, "3001", "Audi"},
        {31, "3102", "A4"},
        {4, "2019", "2019"},
        {35, "45000", "45000"},
        {32, "3202,3201", "Diesel, Benzin"},
        {33, "3302", "Schaltgetriebe"},
        {34, "3401", "Schwarz"}}},
      {410,
       "Helle Wohnung ab dem ersten März",
       {{"208", "6"},
        {"207", "15219"},
        {"1", "1500"},
        {"28", "3.5"},
        {"29", "85"},
        {"36", "2027-03-01T14:30:00"},
        {"37", "3701"}},
       {{208, "6", "Vermieten"},
        {207, "15219", "Festpreis"},
        {28, "3.500000", "3 \u00BD"},
        {29, "85", "85"},
        {36, "2027-03-01T14:30:00", "01.03.2027"},
        {37, "3701", ""}}},
      {14,
       "Pflegefachperson mit Erfahrung gesucht",
       // A job has no price of its own; this one was given a price type and an amount all the same.
       {{"208", "1"}, {"207", "15219"}, {"1", "5000"}, {"38", "3802"}, {"39", "3902"}, {"40", "Muster AG"}},
       {{208, "1", "Verkaufen"},
        {207, "15219", "Festpreis"},
        {38, "3802", "Tempor\u00E4r"},
        {39, "3902", "80%"},
        {40, "Muster AG", "Muster AG"}}},
      {4101,
       "Wohnung mit Parkplatz ab dem ersten März",
       // A date and a fuel the flats' category does not have: the back-end holds them all the same, and an
       // edit that does not touch them sends them again, though the form shows no row for them.
       {{"208", "6"},
        {"207", "15219"},
        {"1", "1800"},
        {"36", "2027-03-01T00:00:00"},
        {"32", "3202"},
        {"29", "70"}},
       {{208, "6", "Vermieten"},
        {207, "15219", "Festpreis"},
        {36, "2027-03-01T00:00:00", "<no row>"},
        {32, "3202", "<no row>"},
        {29, "70", "70"}}},
  };
  return cases;
}

// Max's sample Audi (5013, "Audi frisch ab Service"): Audi A4, two fuels (Diesel and Benzin, 3202 and
// 3201), a colour held as the text "Blau", and more. The cases below are replies of a back-end that gives
// some of its values in a form the client cannot send back as they are held; a rewrite changes the
// advert's "Attributes" in every reply that carries it (its detail, the member's own adverts).
constexpr int kSampleAudi = 5013;

struct HostileValuesCase {
  const char* name;
  void (*rewrite)(nlohmann::json& values);
  int attributeId;            // the attribute whose values cannot go back as they are held
  const char* attributeName;  // its German name
  const char* formRow;        // what the form's row of the attribute shows
  const char* shown;          // the value of kivano-cli show's line; nullptr: no line
  const char* sent;           // what an edit the member lets go ahead sends for it; nullptr: nothing
};

// GoogleTest names a parameter by this.
inline void PrintTo(const HostileValuesCase& c, std::ostream* out) { *out << c.name; }

inline void eraseValuesOf(nlohmann::json& values, int attributeId) {
  values.erase(
      std::remove_if(values.begin(), values.end(),
                     [&](const nlohmann::json& v) { return v.value("AttributeId", 0) == attributeId; }),
      values.end());
}

inline const std::vector<HostileValuesCase>& hostileValuesCases() {
  static const std::vector<HostileValuesCase> cases = {
      {"TenThousandFuelEntries",
       // The two fuels held, then 9,998 ids of other attributes' entries (the colour's "Schwarz" and
       // "Weiss" among them) and of none.
       [](nlohmann::json& values) {
         int added = 0;
         for (int id = 3001; added < 9998; ++id)
           if (id < 3201 || id > 3203)
             values.push_back({{"Id", 1000 + added++}, {"AttributeId", 32}, {"AttributeEntryId", id}});
       },
       32, "Treibstoff", "Diesel, Benzin", "Diesel, Benzin", "3202,3201"},
      {"AColourEntryTheCatalogueDoesNotHold",
       [](nlohmann::json& values) {
         eraseValuesOf(values, 34);
         values.push_back({{"Id", 900}, {"AttributeId", 34}, {"AttributeEntryId", 3499}});
       },
       34, "Farbe", "", nullptr, nullptr},
      {"AMultipleChoiceHeldAsAText",
       [](nlohmann::json& values) {
         eraseValuesOf(values, 32);
         values.push_back({{"Id", 900}, {"AttributeId", 32}, {"InputText", "3202,abc"}});
       },
       32, "Treibstoff", "", "-", nullptr},
      {"AnEntryIdAsAText",
       [](nlohmann::json& values) {
         for (auto& v : values)
           if (v.value("AttributeId", 0) == 33)
             v["AttributeEntryId"] = std::to_string(v.value("AttributeEntryId", 0));
       },
       33, "Getriebe", "", nullptr, nullptr},
      {"ANestedObject",
       [](nlohmann::json& values) {
         for (auto& v : values)
           if (v.value("AttributeId", 0) == 34) v["InputText"] = {{"de", "Blau"}};
       },
       34, "Farbe", "", nullptr, nullptr},
      {"ANumberAsAText",
       [](nlohmann::json& values) {
         for (auto& v : values)
           if (v.value("AttributeId", 0) == 35) v["InputNumber"] = "235000";
       },
       35, "Kilometerstand", "", nullptr, nullptr},
  };
  return cases;
}

// The reply body with the case's rewrite applied to advert `advertId` (the reply an object or a list).
inline std::string rewriteAdvertValues(const std::string& body, int advertId,
                                       void (*rewrite)(nlohmann::json&)) {
  auto json = nlohmann::json::parse(body, nullptr, false);
  auto change = [&](nlohmann::json& advert) {
    if (advert.is_object() && advert.value("Id", 0) == advertId && advert.contains("Attributes") &&
        advert["Attributes"].is_array())
      rewrite(advert["Attributes"]);
  };
  if (json.is_array())
    for (auto& advert : json) change(advert);
  else
    change(json);
  return json.is_discarded() ? body : json.dump();
}

// An own advert's values of one attribute as a reply may hold them with no value (a JSON null, a missing
// key, an empty text) or with a value only in another type's field (a text where a number belongs): what
// an edit that changes only the price sends for it and the back-end then holds, whether the app names it
// before publishing and kivano-cli edit refuses (a value that cannot go back as it is held), and how the
// form's row, the advert page and `kivano-cli show` give it (in German). The advert is one of the stored
// cases above, planted without the attribute (or with what the edit sends again), and the back-end's
// replies give the attribute's values as `held`: a value that holds nothing is kept without one by
// sending nothing for it, never turned into a 0, "0.000000", a "no" or a day nobody gave.
struct HeldFormCase {
  const char* name;
  int advert;  // its index in storedAdvertCases(): 0 the car, 1 the flat, 2 the job
  int attributeId;
  const char* attributeName;
  std::vector<nlohmann::json> held;  // the reply's value objects of the attribute but "Id" and "AttributeId"
  const char* sent;   // the update's value for it and what the back-end holds; nullptr: nothing, none held
  bool named;         // named before "#Publish" and by kivano-cli edit (exit 1, nothing sent)
  const char* formRow;  // the form's row (the balcony: its switch, off)
  const char* shown;    // the value of kivano-cli show's line; nullptr: no line
};

inline void PrintTo(const HeldFormCase& c, std::ostream* out) { *out << c.name; }

inline const std::vector<HeldFormCase>& heldFormCases() {
  using nlohmann::json;
  const json null = nullptr;
  static const std::vector<HeldFormCase> cases = {
      // The flat: rooms (7, decimal), living space (6, whole number), available from (8), balcony (9).
      {"AreaWithANullNumber", 1, 29, "Wohnfl\u00E4che", {json{{"InputNumber", null}}}, nullptr, false, "", "-"},
      {"AreaWithoutANumber", 1, 29, "Wohnfl\u00E4che", {json::object()}, nullptr, false, "", "-"},
      {"AreaWithAnEmptyText", 1, 29, "Wohnfl\u00E4che", {json{{"InputText", ""}}}, nullptr, false, "", "-"},
      {"AreaHeldAsAText", 1, 29, "Wohnfl\u00E4che", {json{{"InputText", "achtzig"}}}, nullptr, true, "", "-"},
      {"RoomsWithANullNumber", 1, 28, "Zimmer", {json{{"InputNumber", null}}}, nullptr, false, "", "-"},
      {"RoomsHeldAsAText", 1, 28, "Zimmer", {json{{"InputText", "dreieinhalb"}}}, nullptr, true, "", "-"},
      {"DayWithANullDate", 1, 36, "Verf\u00FCgbar ab", {json{{"InputDate", null}}}, nullptr, false, "", "-"},
      {"DayWithAnEmptyDate", 1, 36, "Verf\u00FCgbar ab", {json{{"InputDate", ""}}}, nullptr, false, "", "-"},
      {"DayHeldAsAText", 1, 36, "Verf\u00FCgbar ab", {json{{"InputText", "ab sofort"}}}, nullptr, true, "", "-"},
      {"DayHeldAsANumber", 1, 36, "Verf\u00FCgbar ab", {json{{"InputNumber", 20270301}}}, nullptr, true, "", "-"},
      {"DayWrittenAsNoDay", 1, 36, "Verf\u00FCgbar ab", {json{{"InputDate", "1. M\u00E4rz 2027"}}}, nullptr, true, "",
       nullptr},
      {"BalconyWithoutItsEntry", 1, 37, "Balkon", {json::object()}, nullptr, false, "", "-"},
      {"BalconyHeldAsAText", 1, 37, "Balkon", {json{{"InputText", "ja"}}}, nullptr, true, "", "-"},
      // The car: first registration and mileage (6), fuel (2), gearbox (3), colour (5), model (1).
      {"MileageWithANullNumber", 0, 35, "Kilometerstand", {json{{"InputNumber", null}}}, nullptr, false, "", "-"},
      {"MileageHeldAsAText", 0, 35, "Kilometerstand", {json{{"InputText", "achtzigtausend"}}}, nullptr, true, "", "-"},
      {"FirstRegistrationWithoutANumber", 0, 4, "Erstzulassung", {json::object()}, nullptr, false, "", "-"},
      {"FuelWithoutAnEntry", 0, 32, "Treibstoff", {json::object()}, nullptr, false, "", "-"},
      {"FuelHeldAsANumber", 0, 32, "Treibstoff", {json{{"InputNumber", 3202}}}, nullptr, true, "", "-"},
      {"GearboxWithANullEntry", 0, 33, "Getriebe", {json{{"AttributeEntryId", null}}}, nullptr, false, "", "-"},
      {"GearboxHeldAsAText", 0, 33, "Getriebe", {json{{"InputText", "Automat"}}}, nullptr, true, "", "-"},
      {"ModelWithoutAnEntry", 0, 31, "Modell", {json{{"AttributeEntryId", 0}}}, nullptr, false, "", "-"},
      {"ColourWithoutAValue", 0, 34, "Farbe", {json{{"InputText", null}}}, nullptr, false, "", "-"},
      {"ColourWithAnEmptyText", 0, 34, "Farbe", {json{{"InputText", ""}}}, "", false, "", "-"},
      {"ColourEntryBesideAnEmptyText", 0, 34, "Farbe", {json{{"AttributeEntryId", 3401}, {"InputText", ""}}}, "3401",
       false, "Schwarz", "Schwarz"},
      {"ColourHeldAsADay", 0, 34, "Farbe", {json{{"InputDate", "2027-03-01T00:00:00"}}}, nullptr, true, "", "-"},
      // The job: company (4), workload (11).
      {"CompanyWithANullText", 2, 40, "Firma", {json{{"InputText", null}}}, nullptr, false, "", "-"},
      {"CompanyWithAnEmptyText", 2, 40, "Firma", {json{{"InputText", ""}}}, "", false, "", "-"},
      {"CompanyHeldAsANumber", 2, 40, "Firma", {json{{"InputNumber", 77}}}, nullptr, true, "", "-"},
      {"WorkloadWithoutAnEntry", 2, 39, "Arbeitspensum", {json::object()}, nullptr, false, "", "-"},
      {"WorkloadHeldAsAText", 2, 39, "Arbeitspensum", {json{{"InputText", "80%"}}}, nullptr, true, "", "-"},
  };
  return cases;
}

// The stored case of a held-form case as the back-end holds it before the edit: without the attribute,
// or with the value the edit sends again.
inline StoredAdvertCase plantedAdvert(const HeldFormCase& c) {
  StoredAdvertCase planted = storedAdvertCases()[static_cast<std::size_t>(c.advert)];
  const std::string key = std::to_string(c.attributeId);
  std::erase_if(planted.attributes, [&](const auto& pair) { return pair.first == key; });
  if (c.sent) planted.attributes.emplace_back(key, c.sent);
  return planted;
}

// The reply body with advert `advertId`'s values of the case's attribute given as the case holds them.
inline std::string rewriteHeldForm(const std::string& body, int advertId, const HeldFormCase& c) {
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return body;
  auto change = [&](nlohmann::json& advert) {
    if (!advert.is_object() || advert.value("Id", 0) != advertId || !advert.contains("Attributes") ||
        !advert["Attributes"].is_array())
      return;
    auto& values = advert["Attributes"];
    eraseValuesOf(values, c.attributeId);
    int id = 900;
    for (auto value : c.held) {
      value["Id"] = id++;
      value["AttributeId"] = c.attributeId;
      values.push_back(std::move(value));
    }
  };
  if (json.is_array())
    for (auto& advert : json) change(advert);
  else
    change(json);
  return json.dump();
}

// The save body of a stored case as the member `userId` published it, for the back-end's store.
inline nlohmann::json storedAdvertBody(const StoredAdvertCase& c, int userId) {
  nlohmann::json attributes = nlohmann::json::object();
  for (const auto& [key, value] : c.attributes) attributes[key] = value;
  return {{"Id", 0},
          {"Title", c.title},
          {"Description", "Gepflegt, aus erster Hand und sofort verfugbar."},
          {"Price", 1500},
          {"ContactType", 1},
          {"CategoryId", c.categoryId},
          {"Language", "de"},
          {"Attributes", attributes},
          {"UserId", userId},
          {"ContactAddress", {{"ZIP", "8001"}, {"City", "Zürich"}, {"CountryCode", "ch"}}}};
}

}  // namespace testsupport
