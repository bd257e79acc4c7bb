/*
 * Owns the fixed arrays of configuration records and applies construction, comparison and filing
 * to them one after another. The constructor numbers the records before anything else uses them,
 * and MoveFile then lets each one file itself. A record type added to the class has to be entered
 * in the constructor if it is indexed, in operator== and in MoveFile, since nothing here finds
 * members by itself.
 */
#include "CData_AllCfg.h"

#include "Trace.h"

namespace {
constexpr const char* TAG = "CData_AllCfg";

// N is deduced from both arguments, so arrays of different length do not compile.
template <class T, size_t N>
bool ArraysDiffer(const T (&a)[N], const T (&b)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (a[i] != b[i]) return true;
    return false;
}

template <class T, size_t N>
void MoveFileAll(T (&records)[N], int direction, int context) {
    for (T& r : records) r.MoveFile(direction, context);
}
}  // namespace

CData_AllCfg::CData_AllCfg() {
    SetName("AllCfg");
    // The index also goes into the record's name, which serves as its file section; without it the
    // records of one array would share a section.
    for (int i = 0; i < KEYS; ++i) m_Key[i].SetIndex(i);
    for (int i = 0; i < DIALVIPS; ++i) m_DialVip[i].SetIndex(i);
    for (int i = 0; i < DIALFILTERS; ++i) m_DialFilter[i].SetIndex(i);
    for (int i = 0; i < MSNPARAS; ++i) m_MsnPara[i].SetIndex(i);
    for (int i = 0; i < ALARMCALLS; ++i) m_AlarmCall[i].SetIndex(i);
    for (int i = 0; i < ANSMASCHPERMSNS; ++i) m_AnsMaschPerMsn[i].SetIndex(i);
    for (int i = 0; i < ANSMASCHTIMETYPES; ++i) m_AnsMaschTimeType[i].SetIndex(i);
}

CData_AllCfg::~CData_AllCfg() = default;

bool CData_AllCfg::operator==(const CData& other) const {
    TraceLine(TAG, "operator==()");
    auto* o = dynamic_cast<const CData_AllCfg*>(&other);
    // The cast gives null for any other record type, which then counts as different.
    if (!o || !CData::operator==(other)) return false;
    if (m_Basic != o->m_Basic) return false;
    if (ArraysDiffer(m_Key, o->m_Key)) return false;
    if (ArraysDiffer(m_DialVip, o->m_DialVip)) return false;
    if (ArraysDiffer(m_DialFilter, o->m_DialFilter)) return false;
    if (ArraysDiffer(m_MsnPara, o->m_MsnPara)) return false;
    if (ArraysDiffer(m_AlarmCall, o->m_AlarmCall)) return false;
    if (m_AnswerMaschine != o->m_AnswerMaschine) return false;
    if (ArraysDiffer(m_AnsMaschPerMsn, o->m_AnsMaschPerMsn)) return false;
    if (ArraysDiffer(m_AnsMaschTimeType, o->m_AnsMaschTimeType)) return false;
    return m_AnsMaschInfoText == o->m_AnsMaschInfoText;
}

bool CData_AllCfg::operator!=(const CData& other) const {
    TraceLine(TAG, "operator!=()");
    return !(*this == other);
}

int CData_AllCfg::MoveFile(int direction, int context) {
    TraceLine(TAG, "MoveFile()");
    if (direction == MOVEFILE_READ) {
        CData_AllCfg fresh;
        // The base part is carried over first, so that replacing the whole object resets the
        // records but keeps this object's own name and index. The fresh alarm calls take the
        // current clock time.
        static_cast<CData&>(fresh) = static_cast<const CData&>(*this);
        *this = fresh;
    }
    m_Basic.MoveFile(direction, context);
    MoveFileAll(m_Key, direction, context);
    MoveFileAll(m_DialVip, direction, context);
    MoveFileAll(m_DialFilter, direction, context);
    MoveFileAll(m_MsnPara, direction, context);
    MoveFileAll(m_AlarmCall, direction, context);
    m_AnswerMaschine.MoveFile(direction, context);
    m_AnsMaschInfoText.MoveFile(direction, context);
    MoveFileAll(m_AnsMaschPerMsn, direction, context);
    MoveFileAll(m_AnsMaschTimeType, direction, context);
    return 1;
}
