// The template contract table (templates.txt) and an offscreen application with
// a bundle as the resource source, for the tests of the bundles' templates.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ResourceLibrary.h"
#include "TemplateLoader.h"

struct ContractControl {
    std::string kind;
    int id = 0;
    int items = -1;  // combo item count, -1 when not fixed
};

struct ContractTemplate {
    unsigned id = 0;
    bool page = false;
    std::string bundle;
    std::vector<ContractControl> controls;
    std::vector<std::vector<int>> radios;
    std::vector<std::pair<int, int>> radioCounts;
    std::vector<std::vector<int>> groups;
    std::vector<int> absent;
    std::vector<std::pair<int, int>> samePlace;
};

// Reads the table; a line that does not parse fails the calling test.
inline std::vector<ContractTemplate> ReadContract() {
    std::vector<ContractTemplate> out;
    std::ifstream in(TVX_RES_CONTRACT);
    EXPECT_TRUE(in.good()) << TVX_RES_CONTRACT;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "template") {
            ContractTemplate t;
            std::string form;
            words >> t.id >> form >> t.bundle;
            EXPECT_TRUE(form == "dialog" || form == "page") << "line " << n;
            t.page = form == "page";
            out.push_back(t);
            continue;
        }
        if (out.empty()) {
            ADD_FAILURE() << "line " << n << ": no template";
            continue;
        }
        ContractTemplate& t = out.back();
        std::vector<int> ids;
        std::vector<int> counts;
        std::string word;
        while (words >> word) {
            size_t eq = word.find('=');
            ids.push_back(std::stoi(word.substr(0, eq)));
            counts.push_back(eq == std::string::npos ? -1 : std::stoi(word.substr(eq + 1)));
        }
        EXPECT_FALSE(ids.empty()) << "line " << n;
        if (kind == "radios") {
            t.radios.push_back(ids);
        } else if (kind == "radiocount") {
            EXPECT_EQ(ids.size(), 2u) << "line " << n;
            if (ids.size() == 2) t.radioCounts.emplace_back(ids[0], ids[1]);
        } else if (kind == "group") {
            t.groups.push_back(ids);
        } else if (kind == "absent") {
            t.absent.insert(t.absent.end(), ids.begin(), ids.end());
        } else if (kind == "sameplace") {
            EXPECT_EQ(ids.size(), 2u) << "line " << n;
            if (ids.size() == 2) t.samePlace.emplace_back(ids[0], ids[1]);
        } else {
            for (size_t i = 0; i < ids.size(); ++i) t.controls.push_back({kind, ids[i], counts[i]});
        }
    }
    return out;
}

inline const ContractTemplate& FindTemplate(const std::vector<ContractTemplate>& contract, unsigned id) {
    static const ContractTemplate none;
    for (const auto& t : contract)
        if (t.id == id) return t;
    ADD_FAILURE() << "template " << id << " not in the table";
    return none;
}

// The key dialog (1700) stacks its groups 15 units right of frame 1720, level
// with its top, and sizes itself to the widest group and the frame's height.
struct KeyDialogLayout {
    QRect frame;
    QPoint origin;
    QSize size;
};
inline KeyDialogLayout KeyLayout(const QWidget* root, const ContractTemplate& spec) {
    KeyDialogLayout k;
    QWidget* frame = plat::ui::controlById(root, 1720);
    if (!frame) return k;
    k.frame = frame->geometry();
    k.origin = QPoint(k.frame.right() + 1 + 15, k.frame.top());
    int widest = 0;
    for (const auto& ids : spec.groups)
        if (QWidget* anchor = plat::ui::controlById(root, ids.front())) widest = std::max(widest, anchor->width());
    k.size = QSize(k.origin.x() + widest + 18, k.frame.bottom() + 1 + 40);
    return k;
}

// The bundle library that holds a template of the table.
inline const char* BundleFile(const std::string& bundle) {
    return bundle == "Kestrum" ? "Kestrum.dll" : "Volmer_A.dll";
}

// Template id of the current resource source, owned by the caller.
inline std::unique_ptr<QWidget> LoadTemplate(unsigned id) {
    std::string error;
    std::unique_ptr<QWidget> w(plat::ui::loadTemplate(id, nullptr, &error));
    EXPECT_TRUE(w) << error;
    return w;
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { plat::setResourceSource(nullptr); }

    // Makes the bundle the resource source.
    void Use(plat::ResourceLibrary& res, const char* library) {
        ASSERT_TRUE(res.load(library)) << res.errorText();
        plat::setResourceSource(&res);
    }

private:
    int argc_ = 1;
    char arg0_[16] = "resourcetest";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
};
