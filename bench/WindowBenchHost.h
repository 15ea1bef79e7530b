#pragma once
// What the benchmarks of list windows share: the window a displayer is made
// in (it answers the shop connection information to the frames inside it),
// and the numbers 0 to 999999 as a SELECT for filling tables straight on the
// server (a ten-row digits table, dropped again when the filler goes).

#include "SqlLink.h"

#include "model/OCConnectionInfo.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tb::bench {

struct Host : QWidget, ICiGetter {
    explicit Host(TOCConnectionInfo& ci, QSize size = {1000, 700}) : ci_(ci)
    {
        setLayout(new QVBoxLayout);
        resize(size);
    }
    TConnectionInfoBase* ConnectionInfo() const override { return &ci_; }
    TOCConnectionInfo& ci_;
};

class MillionNumbers {
public:
    explicit MillionNumbers(SqlLink& link) : link_(link)
    {
        link_.exec("CREATE TABLE tb_digits (n INT NOT NULL PRIMARY KEY)");
        link_.exec("INSERT INTO tb_digits VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)");
    }
    ~MillionNumbers() { link_.exec("DROP TABLE tb_digits"); }
    MillionNumbers(const MillionNumbers&) = delete;
    MillionNumbers& operator=(const MillionNumbers&) = delete;

    // "SELECT ... AS n" over 0 to 999999.
    static QByteArray select()
    {
        return "SELECT a.n + 10 * b.n + 100 * c.n + 1000 * d.n + 10000 * e.n"
               " + 100000 * f.n AS n FROM tb_digits a, tb_digits b, tb_digits c,"
               " tb_digits d, tb_digits e, tb_digits f";
    }

private:
    SqlLink& link_;
};

}  // namespace tb::bench
