/*
 * Turns the running mode into the list of administration nodes, maps a node's key to the page it
 * opens, and creates that page through a table of registered factories. The functions on nodes
 * depend on nothing but their arguments, while the flags come from the global configuration. The
 * link between the parts is the key: PageForNode gives its form name and master number, which are
 * what IsPageOpen compares and CreateSettingsPage takes. A page has to be registered before it can
 * be created, and the factory table is shared by the whole program.
 */
#include "settings/AdminMenuNodes.h"

#include "core/GlobalConfig.h"

#include <QHash>

// Takes a copy of the settings the tree depends on, so later changes in the configuration show
// only after another call.
AdminMenuFlags CurrentAdminMenuFlags()
{
    const GlobalConfig& c = TheConfig();
    AdminMenuFlags f;
    f.GpsToolMode = c.GpsToolMode;
    // The GPS-tool mode counts as model 1 whatever model the logon data hold.
    f.SystemModel = c.GpsToolMode ? 1 : c.LoginInfo.SystemModel;
    f.BBMode = c.BBMode;
    f.UseTemporarilyStop = c.UseTemporarilyStop;
    f.HasTenko = c.FeatureFlags.HasTenko;
    return f;
}

// A parent is appended before its children, so a caller can attach each node while walking the
// list once. Every key added here needs an entry in PageForNode, or its node opens nothing.
QList<AdminMenuNode> BuildAdminMenuNodes(const AdminMenuFlags& f)
{
    QList<AdminMenuNode> nodes;
    auto top = [&](const char* key, const QString& caption) { nodes.append({QLatin1String(key), caption, {}}); };
    auto child = [&](const char* key, const QString& caption, const char* parent) {
        nodes.append({QLatin1String(key), caption, QLatin1String(parent)});
    };
    // Past the return for the GPS-tool mode this comes down to SystemModel == 1.
    const bool gpsModel = f.SystemModel == 1 || f.GpsToolMode;
    // The GPS-tool mode gets the logger group with its device page and nothing else; returning
    // here keeps out the common nodes as well.
    if (f.GpsToolMode) {
        top("52Menu", QStringLiteral("GPSロガー設定"));
        child("52Child", QStringLiteral("本体設定"), "52Menu");
        return nodes;
    }
    top("1Menu", QStringLiteral("全般"));
    top("2Menu", QStringLiteral("日報"));
    top("3Menu", QStringLiteral("色"));
    top("4Menu", QStringLiteral("計測設定"));
    if (gpsModel) {
        top("22Menu", QStringLiteral("GPSデータ補正設定"));
        top("52Menu", QStringLiteral("GPSロガー設定"));
        child("52Child", QStringLiteral("本体設定"), "52Menu");
        // The logger preferences live in the database, which the GPS-tool mode does not read.
        child("53Child", QStringLiteral("ログ・アラーム設定"), "52Menu");
    }
    top("6Menu", QStringLiteral("データベース"));
    // Tested a second time because the database node stands between the two blocks of this model,
    // and the order of the calls is the order shown.
    if (gpsModel) {
        top("8Menu", QStringLiteral("評価設定"));
        child("71Child", QStringLiteral("評価基準"), "8Menu");
        child("72Child", QStringLiteral("評価テンプレート"), "8Menu");
        child("73Child", QStringLiteral("テンプレート車両割当"), "8Menu");
        child("74Child", QStringLiteral("走行データテンプレート"), "8Menu");
        top("9Menu", QStringLiteral("マスタメンテナンス"));
        child("84Child", QStringLiteral("車種マスタ"), "9Menu");
        child("85Child", QStringLiteral("所属マスタ"), "9Menu");
        // 87 comes before 86 on purpose of display order; the numbers are master identifiers, not
        // positions.
        child("87Child", QStringLiteral("乗務員マスタ"), "9Menu");
        child("86Child", QStringLiteral("車両マスタ"), "9Menu");
        child("88Child", QStringLiteral("場所マスタ"), "9Menu");
        child("89Child", QStringLiteral("オプションボタンマスタ"), "9Menu");
        if (f.BBMode != 0)
            top("90Menu", QStringLiteral("ビジネスバイク向け設定"));
        if (f.UseTemporarilyStop)
            top("92Menu", QStringLiteral("一時停止関連 環境設定"));
        // The report settings page has a node of its own; it sits with the model whose
        // settings keep its choice across starts.
        top("93Menu", QStringLiteral("帳票設定"));
        top("91Menu", QStringLiteral("環境設定値コピー"));
        top("10Menu", QStringLiteral("管理者設定"));
    } else if (f.HasTenko) {
        // The roll-call node appears only outside the GPS model, even when HasTenko is set there.
        top("7Menu", QStringLiteral("点呼"));
    }
    return nodes;
}

// The groups named here must be ones BuildAdminMenuNodes adds for the same flags: the GPS-tool
// mode has no "8Menu" or "9Menu", so it is tested first.
QStringList ExpandedAdminMenuGroups(const AdminMenuFlags& f)
{
    if (f.GpsToolMode)
        return {QStringLiteral("52Menu")};
    if (f.SystemModel == 1)
        return {QStringLiteral("52Menu"), QStringLiteral("8Menu"), QStringLiteral("9Menu")};
    return {};
}

// 7 gives "7Menu" and 84 gives "84Child"; 0 and negative numbers also take "Child".
QString ViewConfigKey(int menuNumber)
{
    return QString::number(menuNumber) + QLatin1String(menuNumber >= 1 && menuNumber <= 7 ? "Menu" : "Child");
}

// An unknown key yields a default page, whose empty FormName tells the caller that there is
// nothing to open.
AdminMenuPage PageForNode(const QString& key)
{
    // Built once, on the first call. Group keys share a page with one of their children: "8Menu"
    // opens the same page as "71Child", and "9Menu" opens the master page on master 84.
    static const QHash<QString, AdminMenuPage> pages = {
        {QStringLiteral("1Menu"), {QStringLiteral("frmAdminBaseConfig")}},
        {QStringLiteral("2Menu"), {QStringLiteral("frmCtrl")}},
        {QStringLiteral("3Menu"), {QStringLiteral("frmColorSet")}},
        {QStringLiteral("4Menu"), {QStringLiteral("Preference")}},
        {QStringLiteral("22Menu"), {QStringLiteral("frmOpCorrectSet")}},
        {QStringLiteral("52Menu"), {QStringLiteral("frmGpsHardwareConfig")}},
        {QStringLiteral("52Child"), {QStringLiteral("frmGpsHardwareConfig")}},
        {QStringLiteral("53Child"), {QStringLiteral("frmGpsPreferenceConfig")}},
        {QStringLiteral("6Menu"), {QStringLiteral("frmDatabaseConfig")}},
        {QStringLiteral("8Menu"), {QStringLiteral("frmRankSetting")}},
        {QStringLiteral("71Child"), {QStringLiteral("frmRankSetting")}},
        {QStringLiteral("72Child"), {QStringLiteral("frmTemplate")}},
        {QStringLiteral("73Child"), {QStringLiteral("frmSaveTemplateTrucks")}},
        {QStringLiteral("74Child"), {QStringLiteral("frmSaveCriterionHistory")}},
        {QStringLiteral("9Menu"), {QStringLiteral("frmMaster"), 84}},
        {QStringLiteral("84Child"), {QStringLiteral("frmMaster"), 84}},
        {QStringLiteral("85Child"), {QStringLiteral("frmMaster"), 85}},
        {QStringLiteral("86Child"), {QStringLiteral("frmMaster"), 86}},
        {QStringLiteral("87Child"), {QStringLiteral("frmMaster"), 87}},
        {QStringLiteral("88Child"), {QStringLiteral("frmMaster"), 88}},
        {QStringLiteral("89Child"), {QStringLiteral("frmMaster"), 89}},
        {QStringLiteral("90Menu"), {QStringLiteral("frmBusinessBikeSet")}},
        {QStringLiteral("92Menu"), {QStringLiteral("frmTemporarilyStopSet")}},
        {QStringLiteral("93Menu"), {QStringLiteral("frmReportSet")}},
        {QStringLiteral("91Menu"), {QStringLiteral("frmIniFileCopy")}},
        {QStringLiteral("10Menu"), {QStringLiteral("frmUserSet")}},
        {QStringLiteral("7Menu"), {QStringLiteral("frmCallConfig")}},
    };
    return pages.value(key);
}

// The special keys are answered before the general lookup, because for them the page in the table
// does not give the right answer.
bool IsPageOpen(const QString& key, const std::function<bool(const QString& formName)>& isLoaded,
                int openConfigType)
{
    static const QStringList evaluation = {QStringLiteral("frmTemplate"), QStringLiteral("frmRankSetting"),
                                           QStringLiteral("frmSaveTemplateTrucks"),
                                           QStringLiteral("frmSaveCriterionHistory")};
    // These pages are opened anew by every click on their node.
    if (key == u"52Child" || key == u"90Menu" || key == u"91Menu" || key == u"92Menu")
        return false;
    // Any evaluation page counts as the group's own, so a click on the group does not replace the
    // template page with the rank page.
    if (key == u"8Menu") {
        for (const QString& form : evaluation) {
            if (isLoaded(form))
                return true;
        }
        return false;
    }
    // The group accepts whichever master is showing. With master 86 open, "9Menu" counts as open,
    // but "84Child" does not, since it goes on to the comparison of masters below.
    if (key == u"9Menu")
        return isLoaded(QStringLiteral("frmMaster"));
    const AdminMenuPage page = PageForNode(key);
    if (page.FormName.isEmpty())
        return false;
    // All masters share one form name, so the name alone cannot tell them apart.
    if (page.FormName == u"frmMaster")
        return isLoaded(page.FormName) && openConfigType == page.ConfigType;
    return isLoaded(page.FormName);
}

namespace {
// A static inside a function is constructed on first use, so pages may register during static
// initialisation of other source files, whatever its order.
QHash<QString, SettingsPageFactory>& factories()
{
    static QHash<QString, SettingsPageFactory> table;
    return table;
}
}

// A second registration under the same form name replaces the first.
void RegisterSettingsPage(const QString& formName, SettingsPageFactory factory)
{
    factories().insert(formName, std::move(factory));
}

bool HasSettingsPage(const QString& formName)
{
    return factories().contains(formName);
}

// Gives null when no factory is registered for the name, so the caller must test the result or ask
// HasSettingsPage first.
QWidget* CreateSettingsPage(const QString& formName, QWidget* parent, int configType)
{
    const auto it = factories().constFind(formName);
    return it == factories().cend() ? nullptr : (*it)(parent, configType);
}

void ResetSettingsPages()
{
    factories().clear();
}
