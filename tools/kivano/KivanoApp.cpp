#include "tools/kivano/KivanoApp.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/RecordingServices.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/Paths.h"
#include "tools/standin/BackendStandin.h"

namespace kivano {

KivanoApp::KivanoApp(Options options)
    : options_(std::move(options)), services_(std::make_unique<app::RecordingServices>()) {}

KivanoApp::~KivanoApp() {
  delegate_.reset();
  if (standin_) standin_->stop();
}

bool KivanoApp::launch(ui::Window& window, std::string& error) {
  const std::filesystem::path configFile =
      options_.configFile.empty() ? kit::DVConfiguration::defaultPath() : std::filesystem::path(options_.configFile);
  auto configuration = app::LaunchConfiguration::load(configFile);
  if (!configuration) {
    error = "cannot read the configuration " + configFile.string();
    return false;
  }
  baseUrl_ = options_.baseUrl;
  if (baseUrl_.empty()) {
    standin::StandinOptions standinOptions;
    standinOptions.configFile = configFile;
    standin_ = std::make_unique<standin::BackendStandin>(standinOptions);
    if (!standin_->start(&error)) {
      error = "the back-end stand-in did not start: " + error;
      return false;
    }
    baseUrl_ = standin_->baseUrl();
  }
  if (!options_.language.empty()) platform::DeviceInfo::setPreferredLanguages({options_.language});

  app::AppDelegate::Environment env;
  env.window = &window;
  env.services = services_->services;
  env.configuration = *configuration;
  if (!options_.dataDir.empty()) env.startUp.dataDir = options_.dataDir;
  env.startUp.baseUrl = baseUrl_;
  env.startUp.configFile = configFile.string();
  env.startUp.logFileName = "kivano.log";
  env.onFatalError = [this](const std::string& message) {
    // During the launch itself the failure is returned instead.
    if (launched_ && onFatalError) onFatalError(message);
  };
  delegate_ = std::make_unique<app::AppDelegate>(std::move(env));
  delegate_->didFinishLaunchingWithOptions({});
  if (!delegate_->failure().empty()) {
    error = delegate_->failure();
    return false;
  }
  launched_ = true;
  delegate_->applicationDidBecomeActive();
  return true;
}

}  // namespace kivano
