/*
 * Tests app::Helper's text, number, date, link, storage and tracking helpers, along with
 * PatternNumberFormatter and the app's data formatter. Many of these helpers read process-wide
 * state: ICU's default locale, the shared DVLocalization, UserDefaults, DeviceInfo,
 * DVConfiguration, the shared logger and the URL opener. The scoped classes and the HelperLinkTest
 * fixture set that state for one test and reset it afterwards, and tests that store defaults open
 * a ScopedDataDir first. The number tests measure Helper's output against ICU itself, and they
 * repeat every case under several machine locales.
 */
#include "app/toolbox/Helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <nlohmann/json.hpp>

#include "app/toolbox/KivanoDataFormatter.h"
#include "app/toolbox/PatternNumberFormatter.h"
#include "kit/localization/DVLocalization.h"
#include "kit/logging/DVLogger.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "velmo/models/masterdata/AttributeOption.h"

using app::Helper;

namespace {

// Sets ICU's default locale for one test and puts the previous one back.
class ScopedLocale {
 public:
  // Captures the current default before replacing it, so the destructor can put exactly that one
  // back.
  explicit ScopedLocale(const char* name) : previous_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  // Restores the earlier default so that later tests do not inherit the test locale.
  ~ScopedLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous_, status);
  }

 private:
  icu::Locale previous_;
};

// Swiss German groups thousands with the right single quotation mark in current CLDR data; Swiss French
// with the narrow no-break space.
const std::string kSwissGroup = "\xE2\x80\x99";
const std::string kNarrowSpace = "\xE2\x80\xAF";

// Installs a localization (without texts) that speaks one language, for one test.
class ScopedAppLanguage {
 public:
  // The localization's database provider returns nothing, so it has no texts and only reports the
  // current language to the formatting helpers.
  explicit ScopedAppLanguage(std::int32_t language)
      : localization_(std::make_shared<kit::DVLocalization>([] { return std::shared_ptr<kit::DVDatabaseQueue>(); })) {
    localization_->setCurrentLanguage(language);
    kit::DVLocalization::installShared(localization_);
  }
  // Installs nullptr rather than whatever was installed before, so no shared localization is left
  // behind.
  ~ScopedAppLanguage() { kit::DVLocalization::installShared(nullptr); }

 private:
  std::shared_ptr<kit::DVLocalization> localization_;
};

// Whitespace includes Unicode spaces. Each row is checked through all three overloads and through
// removeEndSpaceAndNewLineFrom, which must give nullopt exactly for empty text. A null optional
// and a JSON null count as empty; the JSON number 0 does not.
TEST(HelperTest, IsEmptyText) {
  const struct {
    std::string text;
    bool empty;
  } cases[] = {
      {"", true},
      {" \t\r\n ", true},
      {"\xC2\xA0\xE2\x80\x83", true},  // no-break space and em space
      {"Haus", false},
      {"  Z\xC3\xBCrich \n", false},
      {"\xFF", false},  // a malformed byte is content
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Helper::isEmptyText(c.text), c.empty) << c.text;
    EXPECT_EQ(Helper::isEmptyText(std::optional<std::string>(c.text)), c.empty) << c.text;
    EXPECT_EQ(Helper::isEmptyText(nlohmann::json(c.text)), c.empty) << c.text;
    EXPECT_EQ(Helper::removeEndSpaceAndNewLineFrom(c.text).has_value(), !c.empty) << c.text;
  }
  EXPECT_TRUE(Helper::isEmptyText(std::optional<std::string>()));
  EXPECT_TRUE(Helper::isEmptyText(nlohmann::json(nullptr)));
  EXPECT_FALSE(Helper::isEmptyText(nlohmann::json(0)));
  EXPECT_EQ(Helper::removeEndSpaceAndNewLineFrom(" a b \n"), "a b");
}

// 16777217 is not exact in single precision and 2147483649 does not fit in 32 bits, so a test done
// through float or int32 would get these rows wrong. 1e15 + 0.5 is still exact in a double and has
// a fraction. NaN is never whole.
TEST(HelperTest, WholeNumbersAreTestedInDoublePrecision) {
  const struct {
    double value;
    bool whole;
  } cases[] = {{0, true},         {1250, true},   {1250.5, false},      {-3, true},      {16777217, true},
               {2147483649.0, true}, {0.1, false}, {1e15 + 0.5, false}, {std::nan(""), false}};
  for (const auto& c : cases) EXPECT_EQ(Helper::isInteger(c.value), c.whole) << c.value;
}

// The same texts whatever the machine's locale: ICU's default locale stands for LANG (C.UTF-8 gives
// "en_US_POSIX", en_US.UTF-8 gives "en_US").
TEST(HelperTest, PricesAndNumbersFollowTheAppLanguageInSwitzerlandWhateverTheMachineLocale) {
  // Shorthands for the two grouping separators, used to build the expected texts.
  const std::string g = kSwissGroup, n = kNarrowSpace;
  const struct {
    std::int32_t language;  // 1 German, 3 French, 4 Italian
    double value;
    std::string price, priceNoUnit, decimal;
  } cases[] = {
      {1, 680000, "CHF 680" + g + "000.-", "680" + g + "000.-", "680" + g + "000"},
      {1, 1250.5, "CHF 1" + g + "250.50", "1" + g + "250.50", "1" + g + "250.5"},
      // Not exact in single precision: still a whole price.
      {1, 16777217, "CHF 16" + g + "777" + g + "217.-", "16" + g + "777" + g + "217.-", "16" + g + "777" + g + "217"},
      {1, 0.125, "CHF 0.12", "0.12", "0.12"},  // half to even
      {1, 99.999, "CHF 100.00", "100.00", "100"},
      {4, 680000, "CHF 680" + g + "000.-", "680" + g + "000.-", "680" + g + "000"},
      {4, 1250.5, "CHF 1" + g + "250.50", "1" + g + "250.50", "1" + g + "250.5"},
      // Swiss French: money with a full stop, other numbers with a comma; the range bound keeps ".-".
      {3, 680000, "CHF 680" + n + "000.-", "680" + n + "000.-", "680" + n + "000"},
      {3, 1250.5, "CHF 1" + n + "250.50", "1" + n + "250.50", "1" + n + "250,5"},
  };
  for (const char* machine : {"en_US_POSIX", "en_US", "de_DE", "fr_FR"}) {
    // Each machine locale wraps the whole table, so any dependence on ICU's default locale would
    // show as a failed row.
    ScopedLocale locale(machine);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(machine) + " language " + std::to_string(c.language) + " " + std::to_string(c.value));
      // Installed per row, because each row chooses its own app language.
      ScopedAppLanguage language(c.language);
      // A whole price ends in ".-", and any other price shows two decimals. The case 99.999 rounds
      // to 100.00 but keeps its decimals, because the value itself is not whole. formattedDouble
      // drops trailing zeros. Italian follows the German separators.
      EXPECT_EQ(Helper::formattedPrice(c.value), c.price);
      EXPECT_EQ(Helper::formattedPriceNoUnit(c.value), c.priceNoUnit);
      EXPECT_EQ(Helper::formattedDouble(c.value), c.decimal);
    }
  }
  ScopedAppLanguage german(1);
  // Negative whole numbers keep their sign ahead of the grouped digits.
  EXPECT_EQ(Helper::formattedInt(-1234567), "-1" + g + "234" + g + "567");
}

// Whole numbers in a grouped pattern are written without ICU for the app's locales: each must read as an
// ICU decimal format with the locale's symbols writes it, in every pattern of that form.
TEST(HelperTest, WholeNumbersWrittenWithoutIcuReadAsIcuWritesThem) {
  // Covers zero, group boundaries, both int32 limits, 15-digit values, fractions and negative
  // zero.
  const double values[] = {0, 7, -7, 999, 1000, -1000, 12345, 100000, 999999, 1000000, -1234567, 2147483647,
                           -2147483648.0, 999999999999999, -999999999999999, 1e15, 0.5, 1234.25, -0.0};
  for (const char* pattern : {"#,##0.##", "#,##0", "#,##0.#", "#,##0.00", "0", "CHF #,##0.'-'"}) {
    for (const char* locale : {"de_CH", "fr_CH", "it_CH", "en_CH", "de_DE", "ar_EG"}) {
      for (const auto separators :
           {app::PatternNumberFormatter::Separators::Number, app::PatternNumberFormatter::Separators::Money}) {
        // The formatter gets its locale from a callable, and the separator mode decides whether
        // money symbols or number symbols are used.
        const app::PatternNumberFormatter formatter(pattern, [locale] { return std::string(locale); }, separators);
        UErrorCode status = U_ZERO_ERROR;
        auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icu::Locale(locale), status);
        // ICU uses the monetary separators only with a currency-sign pattern, so the reference
        // copies them into the plain symbols to match Money mode.
        if (separators == app::PatternNumberFormatter::Separators::Money) {
          using S = icu::DecimalFormatSymbols;
          symbols->setSymbol(S::kDecimalSeparatorSymbol, symbols->getSymbol(S::kMonetarySeparatorSymbol));
          symbols->setSymbol(S::kGroupingSeparatorSymbol, symbols->getSymbol(S::kMonetaryGroupingSeparatorSymbol));
        }
        // This DecimalFormat constructor adopts the symbols, so release() hands it ownership.
        icu::DecimalFormat icuFormat(icu::UnicodeString::fromUTF8(pattern), symbols.release(), status);
        ASSERT_TRUE(U_SUCCESS(status)) << pattern << " " << locale;
        for (const double value : values) {
          icu::UnicodeString written;
          icuFormat.format(value, written);
          std::string expected;
          written.toUTF8String(expected);
          // The expected text is ICU's own output converted to UTF-8.
          EXPECT_EQ(formatter.stringFromNumber(value), expected) << pattern << " " << locale << " " << value;
        }
      }
    }
  }
}

TEST(HelperTest, EachLanguageHasItsSwissLocaleAndGermanStandsInForNone) {
  using app::KivanoDataFormatter;
  // Every language code maps to its Swiss locale; no language and an unknown code both fall back
  // to de_CH.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"de", "de_CH"}, {"fr", "fr_CH"}, {"it", "it_CH"}, {"en", "en_CH"}, {std::nullopt, "de_CH"}, {"xx", "de_CH"}};
  for (const auto& [language, locale] : cases) {
    EXPECT_EQ(KivanoDataFormatter::localeForLanguage(language), locale) << language.value_or("none");
    // The init-capture copies the structured binding, since a lambda cannot capture a binding
    // before C++20.
    KivanoDataFormatter formatter([language = language] { return language; });
    EXPECT_EQ(formatter.currentLocale(), locale);
  }
  // A formatter handed out keeps following the language after its provider is gone.
  std::optional<std::string> language = "fr";
  std::shared_ptr<const kit::DVFormatter> decimal;
  {
    KivanoDataFormatter formatter([&language] { return language; });
    // The returned formatter outlives the one that made it, and still follows the language
    // variable captured by reference.
    decimal = formatter.decimalFormatter();
  }
  // French gives a decimal comma; once the variable switches to Italian, the same formatter gives
  // a full stop.
  EXPECT_EQ(decimal->stringForValue(2.5), "2,5");
  language = "it";
  EXPECT_EQ(decimal->stringForValue(2.5), "2.5");
}

TEST(HelperTest, FormattedNumberByAttributeType) {
  ScopedAppLanguage german(1);
  const std::string g = kSwissGroup;
  const struct {
    double value;
    std::int32_t type;
    std::optional<std::string> text;
  } cases[] = {{0, 6, std::nullopt}, {0, 7, std::nullopt}, {2.7, 6, "2"},     {-2.7, 6, "-2"},
               {2.7, 7, "2.7"},      {1234.567, 7, "1" + g + "234.57"}, {5e12, 6, "5" + g + "000" + g + "000" + g + "000" + g + "000"}};
  // Zero gives nullopt for both types. Type 6 cuts toward zero (2.7 → 2, −2.7 → −2) and copes with
  // 5e12, beyond 32 bits. Type 7 rounds to two decimals (1234.567 → 1'234.57).
  for (const auto& c : cases) EXPECT_EQ(Helper::formattedNumber(c.value, c.type), c.text) << c.value << "/" << c.type;
}

TEST(HelperTest, YearAttributes) {
  // Only the listed ids count as year attributes; their neighbours and a negative id do not.
  for (std::int32_t id : {4, 82, 108, 155}) EXPECT_TRUE(Helper::isYearAttribute(velmo::AttributeId(id))) << id;
  for (std::int32_t id : {0, 5, 83, -4}) EXPECT_FALSE(Helper::isYearAttribute(velmo::AttributeId(id))) << id;
}

TEST(HelperTest, DateIsShortSwissForm) {
  testsupport::ScopedDataDir data;
  EXPECT_EQ(Helper::stringFromDate(std::nullopt), std::nullopt);
  // Today's date is checked only for its dd.mm.yyyy shape, so the test passes on any day.
  const auto date = Helper::stringFromDate(kit::DVDateOf(std::chrono::system_clock::now()));
  ASSERT_TRUE(date);
  EXPECT_EQ(date->size(), 10u);
  EXPECT_EQ((*date)[2], '.');
  EXPECT_EQ((*date)[5], '.');
}

TEST(HelperTest, DomainIsTheLabelBeforeThePublicSuffix) {
  const struct {
    std::optional<std::string> link;
    std::string domain;
  } cases[] = {
      {std::nullopt, ""},
      {"  ", ""},
      {"https://www.kivano.ch/de/inserat/7", "kivano"},
      {"https://kivano.ch", "kivano"},
      {"http://a.b.kivano.ch:8080/x?y=1", "kivano"},
      {"https://user@shop.example.co.uk/", "example"},
      {"www.KIVANO.ch/de", "kivano"},
      {"http://localhost:8080/", ""},
      {"http://127.0.0.1/", ""},
      {"https://co.uk/", ""},
  };
  // The domain is the lowercased label just before the public suffix, ignoring scheme, user,
  // subdomains, port and path; text without a scheme is read as a host. Localhost, an IP address
  // and a bare suffix such as co.uk give empty text.
  for (const auto& c : cases) EXPECT_EQ(Helper::domainFromStringUrl(c.link), c.domain) << c.link.value_or("(null)");
}

TEST(HelperTest, OptionsSortByNameOrNumber) {
  using velmo::AttributeOption;
  // Each option is built from an id, a name and a number. The ids text shows the resulting order.
  const Helper::Options options{std::make_shared<AttributeOption>("b", "beta", 2),
                                std::make_shared<AttributeOption>("a", "Alpha", 10),
                                std::make_shared<AttributeOption>("c", "alpha", 1)};
  auto ids = [](const std::optional<Helper::Options>& sorted) {
    std::string out;
    for (const auto& option : *sorted) out += option->optionId().value_or("?");
    return out;
  };
  // The flag picks ascending (true) or descending (false). Names compare byte by byte, so "Alpha"
  // comes before "alpha", and numbers compare by value, so 10 comes after 2.
  EXPECT_EQ(ids(Helper::alphabeticallySortedAvailableOptions(options, true)), "acb");  // case-sensitive
  EXPECT_EQ(ids(Helper::alphabeticallySortedAvailableOptions(options, false)), "bca");
  EXPECT_EQ(ids(Helper::numericallySortedAvailableOptions(options, true)), "cba");
  EXPECT_EQ(ids(Helper::numericallySortedAvailableOptions(options, false)), "abc");
  EXPECT_EQ(Helper::numericallySortedAvailableOptions(std::nullopt, true), std::nullopt);
  // Only a present, non-empty list counts as valid; an empty list and a JSON null do not.
  EXPECT_TRUE(Helper::isValidArray(std::optional<Helper::Options>(options)));
  EXPECT_FALSE(Helper::isValidArray(std::optional<Helper::Options>(Helper::Options{})));
  EXPECT_FALSE(Helper::isValidArray(nlohmann::json(nullptr)));
}

TEST(HelperTest, UserDefaultsTreatNullAsAbsent) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  Helper::saveObject("x", "k");
  EXPECT_EQ(Helper::objectForKey("k"), "x");
  // Saving nullptr removes the key instead of storing a null. A null stored directly still reads
  // back as a JSON null.
  Helper::saveObject(nullptr, "k");
  EXPECT_FALSE(defaults.hasAppValue("k"));
  defaults.setNull("n");
  EXPECT_TRUE(Helper::objectForKey("n").is_null());
  // Saved at once.
  Helper::saveObject(7, "seven");
  // A fresh UserDefaults on the same file must already see the value, so saveObject writes it to
  // disk.
  EXPECT_EQ(platform::UserDefaults(defaults.file()).objectForKey("seven"), 7);
}

TEST(HelperTest, SenderFallsBackToTheLoggedInMemberAndIsStored) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  // With neither a stored sender nor a member name there is no result, and nothing is stored.
  EXPECT_EQ(Helper::senderName(std::nullopt), std::nullopt);
  EXPECT_FALSE(defaults.hasAppValue(Helper::kNameSenderKey));
  // The member's name is returned and also stored. Once a sender is saved, it outranks the
  // member's name, and saving blank text removes it.
  EXPECT_EQ(Helper::senderName("anna"), "anna");
  EXPECT_EQ(defaults.stringForKey(Helper::kNameSenderKey), "anna");
  Helper::saveSenderName("Anna B.");
  EXPECT_EQ(Helper::senderName("anna"), "Anna B.");
  Helper::saveSenderName("  ");
  EXPECT_FALSE(defaults.hasAppValue(Helper::kNameSenderKey));
  Helper::saveSenderEmail("a@example.test");
  EXPECT_EQ(Helper::senderEmail(std::nullopt), "a@example.test");
}

TEST(HelperTest, ReadingTheSenderStoresNothing) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  // The read variants return the same fallback as senderName but leave the defaults untouched.
  EXPECT_EQ(Helper::readSenderName("anna"), "anna");
  EXPECT_EQ(Helper::readSenderEmail("anna@example.test"), "anna@example.test");
  EXPECT_FALSE(defaults.hasAppValue(Helper::kNameSenderKey)) << "the member's name is not kept for the next person";
  EXPECT_FALSE(defaults.hasAppValue(Helper::kEmailSenderKey));
  EXPECT_EQ(Helper::readSenderName(std::nullopt), std::nullopt);
  Helper::saveSenderName("Anna B.");
  EXPECT_EQ(Helper::readSenderName("anna"), "Anna B.") << "a stored sender comes first";
  EXPECT_EQ(Helper::readSenderName(std::nullopt), "Anna B.");
}

TEST(HelperTest, PublicFilesLiveInTheDataFolder) {
  testsupport::ScopedDataDir data;
  const auto file = Helper::pathForPublicFile("photo.jpg");
  // Public files sit directly in the public data folder.
  EXPECT_EQ(file.parent_path(), Helper::publicDataPath());
  std::ofstream(file) << "x";
  Helper::deleteFileAtPath(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  Helper::deleteFileAtPath(file);  // missing: ignored
}

TEST(HelperTest, PixelValues) {
  testsupport::ScopedDataDir data;
  platform::DeviceInfo::setFamily(platform::DeviceFamily::Pad);
  // A pad reports channel 5 and a phone reports channel 2. No language is reported until
  // preferredLanguageCode is stored.
  EXPECT_EQ(Helper::pixelTrackingChannel(), 5);
  platform::DeviceInfo::setFamily(platform::DeviceFamily::Phone);
  EXPECT_EQ(Helper::pixelTrackingChannel(), 2);
  EXPECT_EQ(Helper::pixelTrackingCurrentLanguage(), std::nullopt);
  platform::UserDefaults::standard().setString("preferredLanguageCode", "it");
  EXPECT_EQ(Helper::pixelTrackingCurrentLanguage(), "it");
}

class HelperLinkTest : public ::testing::Test {
 protected:
  // Configures a live base URL, logs into an in-memory viewer with request logging switched on,
  // and installs an opener that records each URL and reports success; TearDown undoes each of
  // these.
  void SetUp() override {
    kit::DVConfiguration configuration;
    configuration.liveBaseUrl = "https://api.example.test/v1/";
    kit::DVConfiguration::setCurrent(configuration);
    kit::DVLogger::sharedLogger().setDefaultViewer(viewer_);
    platform::UserDefaults::standard().setBool("logRequestsSwitch", true);
    Helper::setUrlOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    Helper::setUrlOpener(nullptr);
    kit::DVLogger::sharedLogger().setDefaultViewer(nullptr);
    kit::DVConfiguration::resetCurrent();
    platform::DeviceInfo::setFamily(platform::DeviceFamily::Phone);
  }
  void chooseLiveServer(bool live) {
    // A preferredBaseUrl equal to the configured live URL selects live; any other value selects
    // the test server.
    platform::UserDefaults::standard().setString(
        "preferredBaseUrl", live ? "https://api.example.test/v1/" : "https://api-test.example.test/v1/");
  }

  testsupport::ScopedDataDir data_;
  std::shared_ptr<kit::DVMemoryLogViewer> viewer_ = std::make_shared<kit::DVMemoryLogViewer>();
  std::vector<std::string> opened_;
};

TEST_F(HelperLinkTest, TestStageRewriteByDeviceAndIdempotent) {
  const struct {
    bool live;
    platform::DeviceFamily family;
    std::string link, rewritten;
  } cases[] = {
      {true, platform::DeviceFamily::Phone, "https://www.example.test/de/m/faq", "https://www.example.test/de/m/faq"},
      {false, platform::DeviceFamily::Phone, "https://www.example.test/de/m/faq", "https://stage.example.test/de/m/faq"},
      {false, platform::DeviceFamily::Pad, "https://www.example.test/de/faq", "https://stage.example.test/de/faq"},
      {false, platform::DeviceFamily::Pad, "https://www.other.test/x", "https://stage.other.test/x"},
      {false, platform::DeviceFamily::Phone, "tel:0441234567", "tel:0441234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    chooseLiveServer(c.live);
    platform::DeviceInfo::setFamily(c.family);
    EXPECT_EQ(Helper::urlForTesting(c.link), c.rewritten);
    EXPECT_EQ(Helper::urlForTesting(Helper::urlForTesting(c.link)), c.rewritten);
  }
}

TEST_F(HelperLinkTest, LinkTextIsNoFormatAndTheTokenIsNotLogged) {
  chooseLiveServer(true);
  // The token replaces "%@" form-encoded: "/" becomes %2F, "+" becomes %2B and the space becomes
  // "+". The percent escapes already in the link are kept as written.
  Helper::openLink("https://www.example.test/de/login?next=%2Fmy%20ads&token=%@", "t/k+n 1");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "https://www.example.test/de/login?next=%2Fmy%20ads&token=t%2Fk%2Bn+1");
  const auto entries = viewer_->entries();
  // Exactly one "Redirect URL" entry is logged, with the token redacted and the rest of the query
  // intact.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tag, "Redirect URL");
  EXPECT_EQ(entries[0].text.find("t%2Fk"), std::string::npos);
  EXPECT_NE(entries[0].text.find("token=<redacted>"), std::string::npos);
  EXPECT_NE(entries[0].text.find("%2Fmy%20ads"), std::string::npos);

  // openURL logs its link unchanged.
  Helper::openURL("https://www.example.test/de/faq");
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(viewer_->entries().back().text, "https://www.example.test/de/faq");
}

TEST_F(HelperLinkTest, OpenUrlSaysWhetherTheSystemTookTheLink) {
  // openURL returns whatever the opener returns; with no opener it returns false and records
  // nothing, so only two calls appear.
  EXPECT_TRUE(Helper::openURL("tel:+410441234567"));
  Helper::setUrlOpener([this](const std::string& url) {
    opened_.push_back(url);
    return false;
  });
  EXPECT_FALSE(Helper::openURL("tel:+410441234567"));
  Helper::setUrlOpener(nullptr);
  EXPECT_FALSE(Helper::openURL("tel:+410441234567")) << "no opener, nothing opened";
  EXPECT_EQ(opened_, (std::vector<std::string>{"tel:+410441234567", "tel:+410441234567"}));
}

}  // namespace
