// The failed-checks box as a member reads it: each keyed line becomes its sentence, an attribute's line
// names the attribute, and the lines keep their order.

#include "app/toolbox/FailedChecksText.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "kit/localization/DVLocalization.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/manager/VLAdvertValidation.h"

namespace {

using app::FailedChecksText;

// German texts keyed as the validation lines are written. A key with no entry comes back
// unchanged, which the cases "a check without a text" and the malformed attribute line depend on.
// The "%@" in the attribute text is where the attribute's name goes.
std::string lookup(const std::string& key) {
  static const std::map<std::string, std::string> texts{
      {"#•VLValidationAdvertTitleEmpty", "• Bitte geben Sie einen Titel ein."},
      {"#•ValidationContactType", "• Bitte wählen Sie, wie man Sie kontaktieren soll."},
      {"#•VLValidationAddressZip", "• Bitte geben Sie eine gültige Postleitzahl ein."},
      {"#•ATTRIBUTE_PRICE_TYPE", "• Bitte wählen Sie die Preisart."},
      {"#•AttributteId:%d", "• Bitte füllen Sie «%@» aus."},
  };
  // Falls back to the key itself when it has no entry.
  const auto found = texts.find(key);
  return found == texts.end() ? key : found->second;
}

// Only attribute 37 has a name. Any other id gives nullopt, and the cases expect shown to put the
// id itself into the text then (999).
std::optional<std::string> names(std::int64_t id) {
  if (id == 37) return "Balkon";
  return std::nullopt;
}

// shown splits the keys on newlines, looks each line up, and joins the sentences with newlines in
// the same order. nullopt stays nullopt. "#•AttributteId:<digits>" is looked up under the "%d" key
// with the name or id filled in. "3x" is not all digits, so that line is looked up whole.
TEST(FailedChecksTextTest, EachLineBecomesItsSentenceAndAttributesAreNamed) {
  struct Case {
    const char* what;
    std::optional<std::string> keys;
    std::optional<std::string> shown;
  } cases[] = {
      {"nothing to list", std::nullopt, std::nullopt},
      {"one check", "#•VLValidationAdvertTitleEmpty", "• Bitte geben Sie einen Titel ein."},
      {"lines keep their order", "#•ValidationContactType\n#•VLValidationAddressZip\n#•ATTRIBUTE_PRICE_TYPE",
       "• Bitte wählen Sie, wie man Sie kontaktieren soll.\n• Bitte geben Sie eine gültige Postleitzahl ein.\n"
       "• Bitte wählen Sie die Preisart."},
      {"a known attribute by its name", "#•AttributteId:37", "• Bitte füllen Sie «Balkon» aus."},
      {"an unknown attribute by its id", "#•AttributteId:999", "• Bitte füllen Sie «999» aus."},
      // Not an attribute line after all: looked up as it is, and shown as it is without a text.
      {"a malformed attribute line", "#•AttributteId:3x", "#•AttributteId:3x"},
      {"a check without a text", "#•SomethingNew", "#•SomethingNew"},
  };
  // The lookup and the name source are passed as callables, so these cases need neither a database
  // nor a localization.
  for (const auto& c : cases) EXPECT_EQ(FailedChecksText::shown(c.keys, lookup, names), c.shown) << c.what;
}

TEST(FailedChecksTextTest, ReadsTheValidationsOwnLines) {
  // The model's bullet text, not a hand-written copy of it: a rename on either side shows here.
  velmo::VLAdvertValidation validation;
  // A title error, an invalid contact type and the group error for attribute 37 must come out of
  // errorInfors in this order: title, contact, attribute.
  validation.advertValidationError = {velmo::VLValidationAdvertTitleEmpty};
  validation.isContactTypeValid = false;
  validation.attributeGroupValidationErrors = {37};
  EXPECT_EQ(FailedChecksText::shown(validation.errorInfors(), lookup, names),
            "• Bitte geben Sie einen Titel ein.\n• Bitte wählen Sie, wie man Sie kontaktieren soll.\n"
            "• Bitte füllen Sie «Balkon» aus.");
}

// onePerField keeps keys, not texts. An empty title outranks its length and word-count lines, and
// the length outranks the word count. The empty description outranks the plain description line.
// City, zip and country together become the no-contact-address line, and that line absorbs them if
// it is already present. The attribute price type outranks the advert's. A number or date refusal
// for an attribute drops that attribute's fill-in line, and the range refusal for attribute 1
// drops ATTRIBUTE_PRICE. Unrelated lines keep their order.
TEST(FailedChecksTextTest, OneLinePerFieldTheMemberFillsIn) {
  struct Case {
    const char* what;
    std::optional<std::string> keys;
    std::optional<std::string> kept;
  } cases[] = {
      {"nothing to list", std::nullopt, std::nullopt},
      {"an empty title fails three checks: one line, the empty one",
       "#•VLValidationAdvertTitle\n#•VLValidationAdvertTitleNumberOfWords\n#•VLValidationAdvertTitleEmpty",
       "#•VLValidationAdvertTitleEmpty"},
      {"a short title of two words: the length first",
       "#•VLValidationAdvertTitle\n#•VLValidationAdvertTitleNumberOfWords", "#•VLValidationAdvertTitle"},
      {"a long title of two words: the words", "#•VLValidationAdvertTitleNumberOfWords",
       "#•VLValidationAdvertTitleNumberOfWords"},
      {"an empty description", "#•VLValidationAdvertDescription\n#•VLValidationAdvertDescriptionEmptys",
       "#•VLValidationAdvertDescriptionEmptys"},
      {"no address at all", "#•ValidationContactType\n#•VLValidationAddressCity\n#•VLValidationAddressZip\n"
                            "#•VLValidationAddressCountry",
       "#•ValidationContactType\n#•VLInsertionDataStateFailAdvertHasNoContactAddress"},
      {"no address, said twice", "#•VLInsertionDataStateFailAdvertHasNoContactAddress\n#•VLValidationAddressCity\n"
                                 "#•VLValidationAddressZip",
       "#•VLInsertionDataStateFailAdvertHasNoContactAddress"},
      {"only the zip is wrong", "#•VLValidationAddressZip", "#•VLValidationAddressZip"},
      {"the price type from the advert and from its attribute", "#•VLValidationAdvertPrice\n#•ATTRIBUTE_PRICE_TYPE",
       "#•ATTRIBUTE_PRICE_TYPE"},
      {"other fields keep a line each, in order", "#•ATTRIBUTE_PRICE\n#•AttributteId:37\n#•AttributteId:30",
       "#•ATTRIBUTE_PRICE\n#•AttributteId:37\n#•AttributteId:30"},
      {"a refused number says why, not that the field is empty",
       "#•ATTRIBUTE_PRICE\n#•AttributteId:29\n#•AttributteId:30\n#•AttributeNumberRange:1\n#•AttributeNumberWhole:29",
       "#•AttributteId:30\n#•AttributeNumberRange:1\n#•AttributeNumberWhole:29"},
      {"a refused date says why, not that the field is empty", "#•AttributteId:36\n#•AttributeDateInvalid:36",
       "#•AttributeDateInvalid:36"},
  };
  // nullopt keys must stay nullopt rather than become empty text.
  for (const auto& c : cases) EXPECT_EQ(FailedChecksText::onePerField(c.keys), c.kept) << c.what;
}

// The heading says what the lines are: empty required fields, entries to correct, or both.
TEST(FailedChecksTextTest, TheHeadingSaysWhetherFieldsAreEmptyOrEntriesToCorrect) {
  // Empty fields to fill in give kHeadingRequired; refused entries, unknown keys and a bare
  // back-end refusal give kHeadingCorrect; the two mixed give the combined heading; nullopt gives
  // kHeadingRequired. The cases show that lines onePerField would drop do not count as entries to
  // correct. Examples are the extra checks of an empty title, and the fill-in line of attribute 36
  // beside its date refusal.
  constexpr auto required = FailedChecksText::kHeadingRequired;
  constexpr auto correct = FailedChecksText::kHeadingCorrect;
  constexpr auto both = FailedChecksText::kHeadingRequiredAndCorrect;
  struct Case {
    const char* what;
    std::optional<std::string> keys;
    const char* heading;
  } cases[] = {
      {"nothing to list", std::nullopt, required},
      {"the empty form", "#•VLInsertionDataStateFailAdvertCategoryIsMissing\n#•VLValidationAdvertTitleEmpty\n"
                         "#•VLValidationAdvertDescriptionEmptys\n#•ValidationContactType\n"
                         "#•VLInsertionDataStateFailAdvertHasNoContactAddress", required},
      // The empty title's other checks are not read as a title to correct.
      {"an empty title fails three checks",
       "#•VLValidationAdvertTitle\n#•VLValidationAdvertTitleNumberOfWords\n#•VLValidationAdvertTitleEmpty", required},
      {"the price, its type and the listing type", "#•ATTRIBUTE_PRICE\n#•ATTRIBUTE_PRICE_TYPE\n#•ATTRIBUTE_INSERTION_TYPE",
       required},
      {"the advert's price type", "#•VLValidationAdvertPrice", required},
      {"an attribute to fill in", "#•AttributteId:37", required},
      {"a town and a country", "#•VLValidationAddressCity\n#•VLValidationAddressCountry", required},
      {"a refused optional number", "#•AttributeNumberWhole:29", correct},
      {"a number out of range", "#•AttributeNumberRange:1", correct},
      {"an unreadable number", "#•AttributeNumberInvalid:35", correct},
      {"a refused optional date", "#•AttributeDateInvalid:36", correct},
      {"a refused date of a required attribute", "#•AttributteId:36\n#•AttributeDateInvalid:36", correct},
      {"a title too short", "#•VLValidationAdvertTitle", correct},
      {"a title of two words", "#•VLValidationAdvertTitleNumberOfWords", correct},
      {"an invalid zip", "#•VLValidationAddressZip", correct},
      {"the back-end refuses a filled description",
       "#•VLInsertionDataStateFailAdvertValidation\n#•VLValidationAdvertDescription", correct},
      {"the back-end refuses without naming a field", "#•VLInsertionDataStateFailAdvertValidation", correct},
      {"the back-end names an empty field", "#•VLInsertionDataStateFailAdvertValidation\n#•ATTRIBUTE_PRICE_TYPE",
       required},
      {"a check without a known line", "#•SomethingNew", correct},
      {"an empty title and a refused number", "#•VLValidationAdvertTitleEmpty\n#•AttributeNumberWhole:29", both},
      {"the back-end: an empty title, a wrong zip, no price type",
       "#•VLInsertionDataStateFailAdvertValidation\n#•VLValidationAdvertTitle\n#•VLValidationAdvertTitleEmpty\n"
       "#•VLValidationAddressZip\n#•ATTRIBUTE_PRICE_TYPE",
       both},
  };
  // headingKey returns a C string, so EXPECT_STREQ compares the text rather than the pointers.
  for (const auto& c : cases) EXPECT_STREQ(FailedChecksText::headingKey(c.keys), c.heading) << c.what;
}

// Each heading is a sentence of its own in every language.
TEST(FailedChecksTextTest, EachHeadingHasItsTextInEveryLanguage) {
  // Needs a data folder and a context with its databases, because the headings are read from the
  // real localization texts.
  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  context.withDatabases().withLanguage(1);
  // The three app languages, 1, 3 and 4; each heading is checked in all of them.
  for (const int language : {1, 3, 4}) {
    context->localization().setCurrentLanguage(language);
    auto text = [&context](const char* key) { return context->localization().localizedTextForKey(key); };
    for (const char* key : {FailedChecksText::kHeadingRequired, FailedChecksText::kHeadingCorrect,
                            FailedChecksText::kHeadingRequiredAndCorrect}) {
      EXPECT_FALSE(text(key).empty()) << key << " in " << language;
      // A text equal to its own key counts as missing, since that is what comes back when the key
      // has no entry.
      EXPECT_NE(text(key), key) << "no text for " << key << " in " << language;
    }
    const std::string required = text(FailedChecksText::kHeadingRequired);
    const std::string correct = text(FailedChecksText::kHeadingCorrect);
    const std::string both = text(FailedChecksText::kHeadingRequiredAndCorrect);
    // All three pairs must differ in each language, so no two headings read the same.
    EXPECT_NE(required, correct) << language;
    EXPECT_NE(required, both) << language;
    EXPECT_NE(correct, both) << language;
  }
}

// A refused number's line names the attribute, and the range's line the catalogue's bounds in the app's
// language.
TEST(FailedChecksTextTest, ARefusedNumbersLineNamesTheAttributeAndItsBounds) {
  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  context.withDatabases().withLanguage(1);
  auto text = [&context](const std::string& key) { return context->localization().localizedTextForKey(key); };
  EXPECT_EQ(FailedChecksText::shown("#•AttributeNumberRange:1", text, FailedChecksText::catalogueAttributeName),
            "• «Preis»: Bitte geben Sie eine Zahl von 0 bis 10\u2019000\u2019000 ein.");
  // A whole-number refusal and an unreadable number each get their own sentence and name their own
  // attribute, in the order of the keys.
  EXPECT_EQ(FailedChecksText::shown("#•AttributeNumberWhole:29\n#•AttributeNumberInvalid:35", text,
                                    FailedChecksText::catalogueAttributeName),
            "• «Wohnfläche»: Bitte geben Sie eine ganze Zahl ein.\n• «Kilometerstand»: Bitte geben Sie eine gültige Zahl ein.");
  // After switching to French, the same kinds of line follow French spacing around the quotation
  // marks and the colon.
  context->localization().setCurrentLanguage(3);
  EXPECT_EQ(FailedChecksText::shown("#•AttributeNumberRange:4", text, FailedChecksText::catalogueAttributeName),
            "• «\u202f1re immatriculation\u202f»\u202f: veuillez saisir un nombre entre 1950 et 2025.");
  // A refused date's line gives an example date in the app's dotted form.
  EXPECT_EQ(FailedChecksText::shown("#•AttributeDateInvalid:36", text, FailedChecksText::catalogueAttributeName),
            "• «\u202fDisponible dès\u202f»\u202f: veuillez saisir une date valable, par exemple 01.03.2027.");
}

}  // namespace
