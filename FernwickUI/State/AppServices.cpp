/*
 * Supplies AppServices::real(), which fills each service slot with calls into the engines' shared
 * instances, along with the platform pieces those slots need. Disk scans go through
 * DiskScannerAdapter, which wraps AsyncDiskScanner, gives it the protected-location snapshot
 * provider and forwards the listing from listInto to each scan. Revealing a file uses the
 * freedesktop FileManager1 ShowItems call over the D-Bus session bus and falls back to opening the
 * parent folder. Opening an address is gated by desktopMayOpen, which allows only https and file.
 */
#include "FernwickUI/State/AppServices.h"

#include "FernwickCore/Engines/AppUninstallerEngine.h"
#include "FernwickCore/Engines/HistoryStore.h"
#include "FernwickCore/Engines/SafetyEngine.h"
#include "FernwickCore/Platform/Environment.h"
#include "FernwickCore/Platform/PreferencesStore.h"
#include "FernwickCore/Platform/Trash.h"
#include "FernwickCore/Scanning/AsyncDiskScanner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace fernwick::ui {

namespace {

// The disk scanner, with the protected locations read from the safety engine at each scan.
class DiskScannerAdapter final : public DiskScanning {
public:
    explicit DiskScannerAdapter(std::function<ProtectedPrefixesSnapshot()> snapshotProvider)
        : m_scanner(std::move(snapshotProvider)) {}

    // Each scan uses the listing from the last listInto; if none was given, a null pointer is
    // passed.
    DiskNodePtr scan(const std::filesystem::path& rootURL, int maxDepth,
                     std::function<void(const ScanProgress&)> onProgress) override {
        return m_scanner.scan(rootURL, maxDepth, onProgress, m_listing.get());
    }
    // Only stored here; it takes effect on the next scan call.
    void listInto(const std::shared_ptr<Listing>& listing) override { m_listing = listing; }
    void cancel() override { m_scanner.cancel(); }

private:
    AsyncDiskScanner m_scanner;
    std::shared_ptr<Listing> m_listing;
};

QUrl fileURL(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.native()));
}

// The file manager's ShowItems call over D-Bus; the parent folder opened as a fallback.
void showInFileManager(const std::filesystem::path& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of item URLs followed by a startup id, sent here as an empty string.
    call << QStringList{fileURL(path).toString()} << QString();
    // Asynchronous, so a slow or missing file manager never blocks the window.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    // The watcher is its own connection context and deletes itself once the reply arrives. On an
    // error reply it opens the parent folder's URL, which is computed up front so the lambda keeps
    // no path.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, parent = fileURL(path.parent_path())] {
                         if (watcher->isError()) {
                             QDesktopServices::openUrl(parent);
                         }
                         watcher->deleteLater();
                     });
}

} // namespace

std::shared_ptr<DiskScanning>
makeDiskScanner(std::function<ProtectedPrefixesSnapshot()> snapshotProvider) {
    return std::make_shared<DiskScannerAdapter>(std::move(snapshotProvider));
}

bool AppServices::desktopMayOpen(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("file"));
}

AppServices AppServices::real() {
    AppServices services;
    auto safety = SafetyEngine::shared();
    // Each scanner gets its own provider, which holds the shared safety engine and asks it for a
    // fresh protected-prefix snapshot whenever the scanner calls it.
    services.makeScanner = [safety]() -> std::shared_ptr<DiskScanning> {
        return makeDiskScanner([safety] { return safety->getProtectedPrefixesSnapshot(); });
    };
    // This and the engine slots after it look up the engine's shared instance on every call and
    // forward their arguments unchanged.
    services.generateSmartCleanupPlan = [](const DiskNodePtr& root) {
        return CleanupEngine::shared()->generateSmartCleanupPlan(root);
    };
    services.executeCleanup = [](const CleanupPlan& plan, bool isDryRun,
                                 const CheckedTrashMover& mover) {
        return CleanupEngine::shared()->executeCleanup(plan, isDryRun, mover);
    };
    services.getAuditHistory = [] { return CleanupEngine::shared()->getAuditHistory(); };
    services.getSnapshots = [] { return HistoryStore::shared()->getSnapshots(); };
    services.clearSnapshots = [] { HistoryStore::shared()->clearSnapshots(); };
    services.recordSnapshot = [](std::int64_t used, std::int64_t free,
                                 std::map<std::string, std::int64_t> breakdown) {
        HistoryStore::shared()->recordSnapshot(used, free, std::move(breakdown));
    };
    services.findDuplicates = [](const DiskNodePtr& root, std::int64_t minFileSize,
                                 DuplicateResolutionRule rule) {
        return DuplicateFinderEngine::shared()->findDuplicates(root, minFileSize, rule);
    };
    services.scanDeveloperStorage = [] {
        return DeveloperStorageEngine::shared()->scanDeveloperStorage();
    };
    services.scanInstalledApplications = [] {
        return AppUninstallerEngine::shared()->scanInstalledApplications();
    };
    services.uninstallApp = [](const InstalledApp& app, bool removeRelated,
                               const CheckedTrashMover& mover) {
        AppUninstallerEngine::shared()->uninstallApp(app, removeRelated, mover);
    };
    services.sampleMetrics = [] { return SystemMonitor::shared()->sampleMetrics(); };
    services.checkForUpdate = [](const std::string& manifestURL) {
        return UpdateChecker::check(manifestURL);
    };
    // The version, like the manifest address below, is read once here rather than per call.
    services.currentVersion = UpdateChecker::currentVersion();
    services.safety = safety;
    services.trash = Trash::shared();
    services.preferences = PreferencesStore::shared();
    services.revealInFileManager = showInFileManager;
    services.openURL = [](const QUrl& address) {
        // A refused address never reaches the desktop; the result is true only when the address is
        // allowed and the desktop opened it.
        return desktopMayOpen(address) && QDesktopServices::openUrl(address);
    };
    services.hasFullDiskAccess = [] { return AsyncDiskScanner::hasFullDiskAccess(); };
    services.home = Environment::current().home;
    services.updateManifestURL = UpdateChecker::defaultManifestURL();
    return services;
}

} // namespace fernwick::ui
