/*
 * Builds a sample view-controller tree for the app window: a split view whose first column is a
 * tab bar of three navigation stacks, with a detail stack added as a second column on a pad. The
 * first stack has HomeScreen at its root and a ListScreen pushed above it, and HomeScreen's search
 * button pushes further ListScreens onto the same stack. Each screen lays out its subviews in
 * viewDidLoad from its view's width at that moment. Autoresizing masks then make those subviews
 * follow later width changes.
 */
#include "tools/kivano/SampleScreens.h"

#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StarRating.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace kivano {

namespace {

constexpr ui::Color kBlue = ui::Color::rgb(0, 122, 255);
constexpr ui::Color kGrey = ui::Color::rgb(142, 142, 147);

// Returns a new label with only its text, font and colour set; callers add alignment, line count
// or autoresizing themselves.
std::shared_ptr<ui::Label> label(const std::string& text, const ui::Font& font, ui::Color color, ui::Rect frame) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setText(text);
  l->setFont(font);
  l->setTextColor(color);
  return l;
}

// One advert row of the sample list.
std::shared_ptr<ui::View> advertRow(const std::string& title, const std::string& place, const std::string& price,
                                    double width, double y) {
  // A row is 72 tall, and ListScreen steps each row down by the same 72, so the two numbers must
  // change together. Child frames are worked out from the width given: at width 320 the title is
  // 234 wide at x 76, the place 144 wide, and the price spans x 210 to 310.
  auto row = std::make_shared<ui::View>(ui::Rect{0, y, width, 72});
  row->setAutoresizingMask(ui::FlexibleWidth);
  auto thumb = std::make_shared<ui::View>(ui::Rect{10, 8, 56, 56});
  thumb->setBackgroundColor(ui::Color::rgb(229, 229, 234));
  thumb->setCornerRadius(4);
  row->addSubview(thumb);
  auto t = label(title, ui::Font::named("HelveticaNeue", 16), ui::Color::black(), {76, 10, width - 86, 20});
  t->setAutoresizingMask(ui::FlexibleWidth);
  row->addSubview(t);
  row->addSubview(label(place, ui::Font::named("HelveticaNeue-Light", 13), kGrey, {76, 32, width - 176, 18}));
  auto p = label(price, ui::Font::named("HelveticaNeue-Medium", 14), ui::Color::rgb(255, 102, 0), {width - 110, 32, 100, 18});
  p->setTextAlignment(ui::TextAlignment::Right);
  // The left margin flexes, so the price stays pinned 10 from the right edge when the row widens.
  p->setAutoresizingMask(ui::FlexibleLeftMargin);
  row->addSubview(p);
  // The half-point separator sits on the row's last half point (71.5 + 0.5 = 72) and starts at x
  // 76, under the text rather than under the thumbnail.
  auto line = std::make_shared<ui::View>(ui::Rect{76, 71.5, width - 76, 0.5});
  line->setBackgroundColor(ui::Color::rgb(200, 199, 204));
  line->setAutoresizingMask(ui::FlexibleWidth);
  row->addSubview(line);
  return row;
}

class ListScreen : public ui::ViewController {
 public:
  ListScreen() { setTitle("Inserate"); }
  void viewDidLoad() override {
    auto v = view();
    v->setBackgroundColor(ui::Color::white());
    // The width is read once; later resizes are left to the rows' autoresizing masks.
    const double w = v->bounds().width();
    // Each inner list holds title, place and price in that order; advertRow reads elements 0 to 2,
    // so every entry needs all three.
    const std::vector<std::vector<std::string>> adverts = {
        {"Velo, 28 Zoll, wie neu", "8004 Zürich", "CHF 250.–"},
        {"Sofa aus Leder, 3-plätzig", "3011 Bern", "CHF 480.–"},
        {"Kinderwagen mit Zubehör", "1003 Lausanne", "CHF 120.–"},
        {"Wohnung 3½ Zimmer, Seesicht", "6900 Lugano", "CHF 2 150.–"},
        {"Snowboard Burton 156 cm", "7000 Chur", "CHF 90.–"},
    };
    // Rows stack from the top; the five adverts end at y 360.
    double y = 0;
    for (const auto& a : adverts) {
      v->addSubview(advertRow(a[0], a[1], a[2], w, y));
      y += 72;
    }
  }
};

class HomeScreen : public ui::ViewController {
 public:
  explicit HomeScreen(SampleOptions options) : options_(std::move(options)) { setTitle("Kivano"); }

  void viewDidLoad() override {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb(239, 239, 244));
    const double w = v->bounds().width();
    auto field = std::make_shared<ui::TextField>(ui::Rect{10, 12, w - 20, 34});
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setPlaceholder("Suchbegriff, z. B. Velo");
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setAutoresizingMask(ui::FlexibleWidth);
    v->addSubview(field);
    auto search = std::make_shared<ui::Button>(ui::Rect{10, 58, w - 20, 44});
    search->setTitle("Inserate anzeigen");
    search->setTitleFont(ui::Font::named("HelveticaNeue-Medium", 17));
    search->setBackgroundColor(kBlue);
    search->setCornerRadius(6);
    search->setAutoresizingMask(ui::FlexibleWidth);
    search->setAccessibilityIdentifier("SearchButton");
    // The action holds the screen only weakly, so the button inside the screen's own view does not
    // keep the screen alive. If the screen is gone, or has no navigation controller, a tap does
    // nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    search->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
      // Each tap pushes a new ListScreen, animated, onto the stack that holds this screen.
      if (auto self = weak.lock())
        if (auto* nav = self->navigationController()) nav->pushViewController(std::make_shared<ListScreen>(), true);
    });
    v->addSubview(search);
    auto notify = label("Suchabo per E-Mail", ui::Font::named("HelveticaNeue-Light", 15), ui::Color::black(), {10, 122, w - 80, 31});
    v->addSubview(notify);
    auto toggle = std::make_shared<ui::Switch>();
    // At x w - 61 with width 51, the switch keeps a 10-point right margin, and its flexible left
    // margin keeps it there.
    toggle->setFrame({w - 61, 122, 51, 31});
    toggle->setOn(true);
    toggle->setAutoresizingMask(ui::FlexibleLeftMargin);
    v->addSubview(toggle);
    auto rating = std::make_shared<ui::StarRating>(ui::Rect{10, 166, 150, 28});
    rating->setRating(4);
    v->addSubview(rating);
    auto about = std::make_shared<ui::Button>(ui::Rect{10, 210, w - 20, 30}, ui::ButtonType::System);
    about->setTitle("Über Kivano");
    about->setAutoresizingMask(ui::FlexibleWidth);
    about->addTarget(ui::TouchUpInside, [](ui::Control&) {
      // A new alert is made and shown on every tap.
      std::make_shared<ui::AlertView>("Kivano", "Kleinanzeigen der Schweiz", "OK")->show();
    });
    v->addSubview(about);
    // An empty base URL reads as the built-in server. The language part is appended only when a
    // language is set: no URL with language "fr" gives "Server: eingebauter Server  ·  Sprache:
    // fr".
    std::string server = options_.baseUrl.empty() ? "eingebauter Server" : options_.baseUrl;
    auto footer = label("Server: " + server + (options_.language.empty() ? "" : "  ·  Sprache: " + options_.language),
                        ui::Font::named("HelveticaNeue-Light", 12), kGrey, {10, 252, w - 20, 16});
    footer->setAutoresizingMask(ui::FlexibleWidth);
    v->addSubview(footer);
  }

 private:
  SampleOptions options_;
};

class PlainScreen : public ui::ViewController {
 public:
  PlainScreen(std::string title, std::string text) : text_(std::move(text)) { setTitle(std::move(title)); }
  void viewDidLoad() override {
    auto v = view();
    v->setBackgroundColor(ui::Color::white());
    auto l = label(text_, ui::Font::named("HelveticaNeue-Light", 16), kGrey, {20, 40, v->bounds().width() - 40, 60});
    // A line count of 0 lets longer texts wrap within the label's 60-point height.
    l->setNumberOfLines(0);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAutoresizingMask(ui::FlexibleWidth);
    v->addSubview(l);
  }

 private:
  std::string text_;
};

// Wraps a root screen in a new navigation controller of its own.
std::shared_ptr<ui::NavigationController> stack(std::shared_ptr<ui::ViewController> root) {
  return std::make_shared<ui::NavigationController>(std::move(root));
}

}  // namespace

std::shared_ptr<ui::ViewController> makeSampleRoot(const ui::Device& device, const SampleOptions& options) {
  auto home = std::make_shared<HomeScreen>(options);
  auto searchStack = stack(home);
  searchStack->tabBarItem().title = "Suchen";
  // The push is not animated and happens before anything is shown, so the search tab opens on the
  // list with the home screen one step back.
  searchStack->pushViewController(std::make_shared<ListScreen>(), false);
  auto insert = stack(std::make_shared<PlainScreen>("Inserieren", "Hier entsteht das Inserat."));
  insert->tabBarItem().title = "Inserieren";
  auto mine = stack(std::make_shared<PlainScreen>("Mein Kivano", "Anmelden, Favoriten und Suchabos."));
  mine->tabBarItem().title = "Mein Kivano";
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({searchStack, insert, mine});
  tabs->setDefinesPresentationContext(true);
  auto split = std::make_shared<ui::SplitViewController>();
  // The tab bar is always the first column; only a pad gets the detail stack as the second.
  std::vector<std::shared_ptr<ui::ViewController>> columns{tabs};
  if (device.isPad())
    columns.push_back(stack(std::make_shared<PlainScreen>("Detail", "Wählen Sie ein Inserat aus der Liste.")));
  split->setViewControllers(columns);
  return split;
}

}  // namespace kivano
