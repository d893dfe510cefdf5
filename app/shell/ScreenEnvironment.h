#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace platform {
class NotificationCenter;
}

namespace velmo {
class VLApiClient;
class VLContext;
}  // namespace velmo

namespace app {

class AdtechBannerView;
class AppState;
class ApplicationThemeDelegate;
struct LaunchConfiguration;
class MemberSession;
class Navigator;
class PhotoController;
class Routes;
class SharingClient;
class TrackerManager;

// The device family the screens lay out for; the one source of "is this a tablet".
enum class Idiom { Phone, Pad };

// What a screen needs, handed to it when it is made: the theme, the tracker, the model context, the
// navigator (present, dismiss, popups, the account), the member session, the device idiom, reachability, the app-wide state
// and the routes to the screens it can open. Built once by the application delegate (or a test fixture) and shared
// by every screen. Main thread.
class ScreenEnvironment : public std::enable_shared_from_this<ScreenEnvironment> {
 public:
  struct Parts {
    // Required: the theme, the window, reachability and sharing; an environment made without one fails
    // at once. The theme is the one its maker owns (the app's, a test fixture's, a benchmark's).
    std::shared_ptr<ApplicationThemeDelegate> theme;
    std::shared_ptr<TrackerManager> tracker;    // null: the app tracks nothing (tests of the shell)
    std::shared_ptr<AppState> state;            // null: a new one
    Idiom idiom = Idiom::Phone;
    ui::Window* window = nullptr;               // the window the screens show in
    std::function<bool()> noInternet;           // the client's network is undetermined or not reachable
    std::shared_ptr<velmo::VLContext> context;  // may come later (setContext)
    std::shared_ptr<const LaunchConfiguration> configuration;  // null: the defaults
    // A banner slot of that width (0 high) over the app's ad client; null: the app shows no banners.
    std::function<std::shared_ptr<AdtechBannerView>(double width)> makeBannerView;
    std::shared_ptr<SharingClient> sharing;
    // The screens' ways to one another, made for this environment (the screens' library has the one
    // implementation: the shell only holds it).
    std::function<std::shared_ptr<Routes>(ScreenEnvironment&)> makeRoutes;
  };

  explicit ScreenEnvironment(Parts parts);
  ~ScreenEnvironment();
  ScreenEnvironment(const ScreenEnvironment&) = delete;
  ScreenEnvironment& operator=(const ScreenEnvironment&) = delete;

  ApplicationThemeDelegate& theme() const { return *parts_.theme; }
  const std::shared_ptr<ApplicationThemeDelegate>& sharedTheme() const { return parts_.theme; }
  // Null only where the environment was built without one.
  TrackerManager* tracker() const { return parts_.tracker.get(); }
  const std::shared_ptr<TrackerManager>& sharedTracker() const { return parts_.tracker; }
  AppState& state() const { return *parts_.state; }
  Navigator& navigator() const { return *navigator_; }
  // The member's log-ins and log-outs, announced to the screens that follow them.
  MemberSession& memberSession() const { return *memberSession_; }
  // The platform's own notifications (the keyboard, the application's state), which the platform posts on
  // its process-wide centre. The screens' own events belong to the objects that send them.
  platform::NotificationCenter& platformNotifications() const;
  // Asking an environment made without routes is a programming error.
  Routes& routes() const;
  Idiom idiom() const { return parts_.idiom; }
  bool isPad() const { return parts_.idiom == Idiom::Pad; }
  ui::Window* window() const { return parts_.window; }
  // A new banner slot of that width, or null when the app shows no banners.
  std::shared_ptr<AdtechBannerView> makeBannerView(double width) const;
  // The sharing service.
  const std::shared_ptr<SharingClient>& sharingClient() const { return parts_.sharing; }
  // The client's network reachability is undetermined or not reachable.
  bool isNoInternet() const;

  // The model layer, once the data initialisation made it. Asking before is a programming error: it
  // fails loudly (aborts in test builds) instead of handing out a throwaway.
  const std::shared_ptr<velmo::VLContext>& context() const;
  bool hasContext() const { return parts_.context != nullptr; }
  void setContext(std::shared_ptr<velmo::VLContext> context);
  std::shared_ptr<velmo::VLApiClient> client() const;
  // The launch's configuration (the app's facts, the own mail domain); the defaults when none was given.
  const LaunchConfiguration& configuration() const;
  void setConfiguration(std::shared_ptr<const LaunchConfiguration> configuration);
  // The text of a localization key in the app's language (the key itself before the texts are there).
  std::string text(const std::string& key) const;
  // "label: value" with the app language's colon (French: a narrow no-break space before it).
  std::string labelAndValue(const std::string& label, const std::string& value) const;

  // The insertion screens' one picture picker: made by its own class on first use, kept for the run.
  const std::shared_ptr<PhotoController>& photoController() const { return photoController_; }
  void setPhotoController(std::shared_ptr<PhotoController> controller) const { photoController_ = std::move(controller); }

 private:
  Parts parts_;
  mutable std::shared_ptr<PhotoController> photoController_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<MemberSession> memberSession_;
  std::shared_ptr<Routes> routes_;
};

using ScreenEnvironmentPtr = std::shared_ptr<ScreenEnvironment>;

// A screen constructor's check of its environment: a screen made without one is a programming error.
const ScreenEnvironmentPtr& requireEnvironment(const ScreenEnvironmentPtr& environment, const char* screen);

}  // namespace app
