// The published-advert screen after a publication through the form: the card shows the advert's whole
// title, and the two ways on follow the promotion box without an empty band between them.
#include <gtest/gtest.h>

#include <string>

#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/PromotionCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"

namespace {

class PublishedAdvertCard : public insertiontest::ScriptedForm {
 protected:
  ui::Rect inWindow(const ui::View& view) { return view.convertRect(view.bounds(), nullptr); }
};

TEST_P(PublishedAdvertCard, TheCardShowsTheWholeTitleAndTheButtonsFollowThePromotion) {
  ASSERT_NO_FATAL_FAILURE(run(std::string(insertiontest::kGiftSteps) + insertiontest::kAddressSteps + R"(
tap "@#Publish"
wait-for "@#lhr Inserat ist live" 10
)"));
  auto* screen = published();
  ASSERT_NE(screen, nullptr);
  auto& table = screen->tableView();
  auto* card = dynamic_cast<app::AdvertEditingTableViewCell*>(table.cellForRow({0, 0}));
  ASSERT_NE(card, nullptr);
  const auto& title = card->lblTitle();
  EXPECT_EQ(title.text(), "Kinderwagen gut erhalten abzugeben");
  // Whole: the text's height at the label's width fits the label, in the lines the label shows.
  ui::Label probe;
  probe.setFont(title.font());
  probe.setNumberOfLines(0);
  probe.setText(title.text());
  const double needed = probe.sizeThatFits({title.frame().width(), 0}).height;
  EXPECT_LE(needed, title.frame().height() + 1) << "the title is cut";
  EXPECT_LE(needed, title.numberOfLines() * title.font().lineHeight() + 1) << "the title is cut";

  auto* promotion = dynamic_cast<app::PromotionCell*>(table.cellForRow({0, 1}));
  ASSERT_NE(promotion, nullptr);
  const double promotionBottom = inWindow(*promotion).maxY();
  const double buttonsTop = inWindow(screen->btnShowMyAds()).minY();
  EXPECT_GE(buttonsTop, promotionBottom) << "the buttons lie under the promotion box";
  EXPECT_LE(buttonsTop - promotionBottom, 20) << "no empty band between the box and the buttons";
  EXPECT_LE(inWindow(screen->btnCreateAd()).maxY(), inWindow(*screen->view()).maxY());
  driver().snapshot("insertion-published-long-title-" + device());
}

INSTANTIATE_TEST_SUITE_P(Devices, PublishedAdvertCard, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
