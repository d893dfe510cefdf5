/*
 * Checks the advert validation model end to end. It covers isValid over combinations of states and
 * error sets, the split of server bit masks into single codes, and reading a server reply body
 * into those sets. It also covers errorInfors, which turns the sets into text lines that each
 * start with "#•". Each test builds a fresh VLAdvertValidation and fills its public fields, either
 * directly or through deserializeForOperationNamed, before reading the result back. Throughout, a
 * code of 0 is a placeholder meaning no error, and state 21 is the state that passes.
 */
#include "velmo/models/manager/VLAdvertValidation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using velmo::VLAdvertValidation;
using Codes = VLAdvertValidation::Codes;

TEST(VLAdvertValidationTest, IsValidOverTheCombinations) {
  struct Case {
    const char* name;
    bool contactTypeValid;
    // Each of these is one error set; in these rows an empty set and a set holding only 0 both
    // mean no error.
    Codes states, advert, contact, location, groups;
    bool valid;
  };
  // These rows expect a valid result only when the contact type is valid, states is empty or just
  // {21}, every set holds nothing but the placeholder 0, and the attribute group list is empty. A
  // 0 beside a real code, as in {0, 2}, does not cancel that code.
  const std::vector<Case> cases = {
      {"new record", true, {}, {}, {}, {}, {}, true},
      {"contact type invalid", false, {}, {}, {}, {}, {}, false},
      {"states 21, contact {0}", true, {21}, {}, {0}, {}, {}, true},
      {"states 21, contact {8}", true, {21}, {}, {8}, {}, {}, false},
      {"placeholders everywhere", true, {21}, {0}, {0}, {0}, {}, true},
      {"advert {0, 2}: the placeholder hides nothing", true, {21}, {0, 2}, {0}, {0}, {}, false},
      {"contact {0, 16}", true, {}, {0}, {0, 16}, {0}, {}, false},
      {"location {0, 1}", true, {}, {}, {}, {0, 1}, {}, false},
      {"advert {2} alone", true, {}, {2}, {}, {}, {}, false},
      {"states {6} from the back-end", true, {6}, {0}, {0}, {0}, {}, false},
      {"states {2, 3}", true, {2, 3}, {0}, {0}, {0}, {}, false},
      {"states 21 and a missing attribute", true, {21}, {0}, {0}, {0}, {1}, false},
      {"no states and a missing attribute", true, {}, {}, {}, {}, {208}, false},
      {"unnamed server bit", true, {21}, {65536}, {0}, {0}, {}, false},
  };
  for (const Case& c : cases) {
    // A fresh object per row keeps one row's fields from carrying over into the next.
    VLAdvertValidation v;
    v.isContactTypeValid = c.contactTypeValid;
    v.states = c.states;
    v.advertValidationError = c.advert;
    v.addressContactValidationError = c.contact;
    v.addressLocationValidationError = c.location;
    v.attributeGroupValidationErrors = c.groups;
    EXPECT_EQ(v.isValid(), c.valid) << c.name;
  }
}

TEST(VLAdvertValidationTest, MasksBecomeTheirBits) {
  struct Case {
    std::int64_t mask;
    Codes codes;
  };
  // Each mask splits into one code per set bit: 258 is 256 + 2, giving {2, 256}, and 0x18008 is
  // 0x10000 + 0x8000 + 8. A bit as high as 1 << 40 survives, so masks are handled as 64-bit, and a
  // zero mask gives the placeholder {0} rather than an empty set.
  for (const Case& c : {Case{0, {0}}, Case{258, {2, 256}}, Case{1, {1}}, Case{0x8000, {0x8000}},
                        Case{65536, {65536}}, Case{0x18008, {8, 0x8000, 0x10000}},
                        Case{std::int64_t{1} << 40, {std::int64_t{1} << 40}}}) {
    EXPECT_EQ(VLAdvertValidation::getAdvertValidationErrors(c.mask), c.codes) << c.mask;
  }
  // Address masks follow the same rule: 0 gives {0}, and 8 | 1024 gives its two bits.
  EXPECT_EQ(VLAdvertValidation::getAddressValidationErrors(0), Codes{0});
  EXPECT_EQ(VLAdvertValidation::getAddressValidationErrors(8 | 1024), (Codes{8, 1024}));
}

TEST(VLAdvertValidationTest, ReadsTheServerVerdict) {
  VLAdvertValidation v;
  const json body = json::parse(R"({"State":6,"AdvertValidationError":258,"AddressContactValidationError":8,
      "AddressLocationValidationError":0,"ContactTypeValid":true,"AttributeGroupValidationErrors":[207]})");
  // With status 400 the body is still read into the fields: State 6 becomes {6}, mask 258 becomes
  // {2, 256}, and the group list is copied as is.
  ASSERT_TRUE(v.deserializeForOperationNamed("kSaveAdvertOperationName", 400, body));
  EXPECT_EQ(v.states, Codes{6});
  EXPECT_EQ(v.advertValidationError, (Codes{2, 256}));
  EXPECT_EQ(v.addressContactValidationError, Codes{8});
  EXPECT_EQ(v.addressLocationValidationError, Codes{0});
  EXPECT_TRUE(v.isContactTypeValid);
  EXPECT_EQ(v.attributeGroupValidationErrors, Codes{207});
  // The state 6 and the address bit 8 each keep the verdict from being valid.
  EXPECT_FALSE(v.isValid());
}

TEST(VLAdvertValidationTest, VerdictKeysOneByOne) {
  struct Case {
    const char* name;
    const char* body;
    std::function<void(const VLAdvertValidation&)> check;
  };
  // A missing key resets its field: masks and State fall back to the placeholder {0}, the
  // contact-type flag to false and the group list to empty. Only an explicit null group list
  // leaves the previous set in place, and 1025 splits into 1 and 1024, so bits above 512 are kept.
  const std::vector<Case> cases = {
      {"empty object", "{}",
       [](const VLAdvertValidation& v) {
         EXPECT_EQ(v.states, Codes{0});
         EXPECT_EQ(v.advertValidationError, Codes{0});
         EXPECT_EQ(v.addressContactValidationError, Codes{0});
         EXPECT_EQ(v.addressLocationValidationError, Codes{0});
         EXPECT_FALSE(v.isContactTypeValid);  // missing reads as false
         EXPECT_TRUE(v.attributeGroupValidationErrors.empty());
       }},
      {"65536 keeps its bit", R"({"AdvertValidationError":65536})",
       [](const VLAdvertValidation& v) { EXPECT_EQ(v.advertValidationError, Codes{65536}); }},
      {"address bit above 512 kept", R"({"AddressContactValidationError":1025})",
       [](const VLAdvertValidation& v) { EXPECT_EQ(v.addressContactValidationError, (Codes{1, 1024})); }},
      {"null group list keeps the old set", R"({"AttributeGroupValidationErrors":null})",
       [](const VLAdvertValidation& v) { EXPECT_EQ(v.attributeGroupValidationErrors, (Codes{1, 99})); }},
      {"empty group list empties it", R"({"AttributeGroupValidationErrors":[]})",
       [](const VLAdvertValidation& v) { EXPECT_TRUE(v.attributeGroupValidationErrors.empty()); }},
      {"missing group list empties it", R"({"State":21})",
       [](const VLAdvertValidation& v) { EXPECT_TRUE(v.attributeGroupValidationErrors.empty()); }},
      {"flags as numbers", R"({"ContactTypeValid":1})",
       [](const VLAdvertValidation& v) { EXPECT_TRUE(v.isContactTypeValid); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VLAdvertValidation v;
    // A non-empty starting list lets each row show whether the reader keeps, clears or replaces
    // it.
    v.attributeGroupValidationErrors = {1, 99};
    ASSERT_TRUE(v.deserializeForOperationNamed("kSaveAdvertOperationName", 400, json::parse(c.body)));
    c.check(v);
  }
}

TEST(VLAdvertValidationTest, AVerdictOfTheWrongShapeChangesNothing) {
  // Bodies of the wrong shape are a non-object, a string state, a negative or fractional mask, a
  // group list with a non-integer or given as an object, and a string flag. Each must make the
  // call return false and leave every field as it was, so no field is written in part.
  for (const char* body : {R"([1,2])", R"("bad")", R"({"State":"6"})", R"({"AdvertValidationError":-4})",
                           R"({"AdvertValidationError":2.5})", R"({"AttributeGroupValidationErrors":[1,"x"]})",
                           R"({"AttributeGroupValidationErrors":{"1":2}})", R"({"ContactTypeValid":"yes"})"}) {
    VLAdvertValidation v;
    v.states = {21};
    v.advertValidationError = {0};
    v.attributeGroupValidationErrors = {5};
    EXPECT_FALSE(v.deserializeForOperationNamed("kSaveAdvertOperationName", 400, json::parse(body))) << body;
    EXPECT_EQ(v.states, Codes{21}) << body;
    EXPECT_EQ(v.advertValidationError, Codes{0}) << body;
    EXPECT_EQ(v.attributeGroupValidationErrors, Codes{5}) << body;
    // The flag was never set here, so true is a fresh object's default and shows the failed read
    // did not reset it to false.
    EXPECT_TRUE(v.isContactTypeValid) << body;
  }
}

TEST(VLAdvertValidationTest, ErrorInforsOfTheExample) {
  VLAdvertValidation v;
  v.states = {3, 2};
  v.advertValidationError = {0};
  v.isContactTypeValid = false;
  v.addressContactValidationError = {8};
  v.attributeGroupValidationErrors = {207};
  // States come first, then the contact-type line, then one line per address bit, then one per
  // missing attribute group. The advert placeholder 0 adds nothing, and lines are joined by
  // newlines with none after the last.
  EXPECT_EQ(v.errorInfors(),
            "#•VLInsertionDataStateFailAdvertAccessDenied\n"
            "#•VLInsertionDataStateFailAdvertCategoryIsMissing\n"
            "#•ValidationContactType\n"
            "#•VLValidationAddressZip\n"
            "#•ATTRIBUTE_PRICE_TYPE");
}

TEST(VLAdvertValidationTest, ErrorInforsLines) {
  struct Case {
    const char* name;
    std::function<void(VLAdvertValidation&)> fill;
    std::optional<std::string> text;
  };
  // errorInfors gives no value at all, not an empty string, when no code maps to a line.
  // Placeholders, the success state 21, states 4 and 10 to 13, the advert bit 65536, address bit 2
  // and the location codes 1 and 8 all produce nothing.
  const std::vector<Case> cases = {
      {"nothing to list", [](VLAdvertValidation&) {}, std::nullopt},
      {"only placeholders and unlisted codes",
       [](VLAdvertValidation& v) {
         v.states = {4, 10, 11, 12, 13};
         v.advertValidationError = {0, 65536};
         v.addressContactValidationError = {0, 2};
         v.addressLocationValidationError = {1, 8};
       },
       std::nullopt},
      // A zip too long for Switzerland and a phone too long: each names its field and what it needs.
      {"zip length and phone", [](VLAdvertValidation& v) { v.addressContactValidationError = {0, 256, 16}; },
       "#•VLValidationAddressZipLength\n#•VLValidationAddressPhone"},
      // A town or a country over its bound is said to be too long, never to be missing.
      {"town and country too long",
       [](VLAdvertValidation& v) {
         v.addressContactValidationError = {1, 8, 64};
         // Codes also present in addressContactTooLong take their too-long text, while 8, absent
         // from it, keeps its plain zip line.
         v.addressContactTooLong = {1, 64};
       },
       "#•VLValidationAddressCityTooLong\n#•VLValidationAddressZip\n#•VLValidationAddressCountryTooLong"},
      {"attribute texts too long, after the missing attributes",
       [](VLAdvertValidation& v) {
         v.attributeGroupValidationErrors = {208};
         // Too-long attribute ids follow the group lines in ascending order, 40 before 77, each
         // written as AttributeTextTooLong with the id appended.
         v.attributeTextTooLong = {77, 40};
       },
       "#•ATTRIBUTE_INSERTION_TYPE\n#•AttributeTextTooLong:40\n#•AttributeTextTooLong:77"},
      {"the success state is no failure", [](VLAdvertValidation& v) { v.states = {21}; }, std::nullopt},
      {"only an attribute failed",
       [](VLAdvertValidation& v) {
         v.states = {21};
         // State 21 adds no line, so the attribute line is all that remains.
         v.attributeGroupValidationErrors = {207};
       },
       "#•ATTRIBUTE_PRICE_TYPE"},
      {"advert errors ascending",
       [](VLAdvertValidation& v) { v.advertValidationError = {0x8000, 0x4000, 1024, 256, 8, 2, 1}; },
       "#•VLValidationAdvertLanguage\n#•VLValidationAdvertTitle\n#•VLValidationAdvertTitleNumberOfWords\n"
       "#•VLValidationAdvertTitleEmpty\n#•VLValidationAdvertDescription\n#•VLValidationAdvertDescriptionEmptys\n"
       "#•VLValidationAdvertPrice"},
      {"address errors", [](VLAdvertValidation& v) { v.addressContactValidationError = {64, 1}; },
       "#•VLValidationAddressCity\n#•VLValidationAddressCountry"},
      {"attributes", [](VLAdvertValidation& v) { v.attributeGroupValidationErrors = {1, 208, 302}; },
       "#•ATTRIBUTE_PRICE\n#•ATTRIBUTE_INSERTION_TYPE\n#•AttributteId:302"},
      {"states 5 and 6", [](VLAdvertValidation& v) { v.states = {6, 5}; },
       "#•VLInsertionDataStateFailAdvertHasNoContactAddress\n#•VLInsertionDataStateFailAdvertValidation"},
  };
  for (const Case& c : cases) {
    VLAdvertValidation v;
    c.fill(v);
    // The expected texts also show that advert bits are listed lowest first whatever order they
    // were written in. An attribute id with no name, such as 302, is written as AttributteId
    // followed by the id.
    EXPECT_EQ(v.errorInfors(), c.text) << c.name;
  }
}

}  // namespace
