#pragma once

// The customers an imported card is compared with: the active company's and those the plan
// adds, indexed by the matching forms of code, tax number and title, so that each card is
// compared only with the few candidates that share one of them.

#include "import/plan.h"

#include <QHash>
#include <QString>

#include <vector>

namespace zembra::importer {

struct CardKeys {
    QString code;
    QString tax_number;
    QString title;
    QString phone;
    // Identity of a card of this source file: its namespace and source id, and its code as
    // written. Empty for existing customers.
    QString source_id;
    QString source_code;

    static CardKeys of(const CustomerValues& values, const QString& source_id = {},
                       const QString& space = {});
};

struct MatchResult {
    std::vector<qint64> matches;  // customer ids, in the order the candidates joined
    bool code_conflict = false;
};

class Candidates {
  public:
    void add(qint64 id, CardKeys keys, bool planned);
    MatchResult match(const CardKeys& row) const;

  private:
    struct Candidate {
        qint64 id;
        CardKeys keys;
        bool planned;
    };
    std::vector<Candidate> all_;
    QHash<QString, std::vector<int>> by_code_;
    QHash<QString, std::vector<int>> by_tax_;
    QHash<QString, std::vector<int>> by_title_;
};

}  // namespace zembra::importer
