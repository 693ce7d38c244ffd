#pragma once

#include <initializer_list>

#include "ReaderWriter/EventsAndMessages/Events/CFieldTable.h"

class AEvent;
class CSerializeXmlFactory;

// One class level of an event: the fields it adds, in stream order, after those
// of the level it builds on, and how it shows in the XML hand-over. AEvent walks
// the levels of an event from its own to the most derived one when it writes,
// reads and hands over the event, taking the event's mutex once per level.
//
// Each class with fields (or an XML group) of its own has one level; a class
// without one uses its base class's.
class CEventLevel
{
public:
    using TFields = CFieldTable<AEvent>;
    using TField = TFields::TField;

    enum TXmlForm
    {
        // A group named by the base level's class code holds the base's values,
        // then come this level's named fields.
        eOwnGroup,
        // The XML form is the base level's; this level's fields are not handed over.
        eBaseForm
    };

    // Fills what a stream older than the level's newest field leaves out; called
    // with the event's mutex held.
    using TOlderForm = void (*)(AEvent& event);
    // A level that hands itself and its base levels over in a form of its own.
    using THandOver = void (*)(AEvent& event, CSerializeXmlFactory* visitor);

    // `groupCode` is the class code of this level's class, which names the XML
    // group of its subclasses' base part (0xFF for the group bases).
    CEventLevel(const CEventLevel* base, quint8 groupCode, std::initializer_list<TField> fields,
                TXmlForm xmlForm = eOwnGroup)
        : m_Base(base)
        , m_GroupCode(groupCode)
        , m_Fields(fields)
        , m_XmlForm(xmlForm)
    {
    }

    CEventLevel& withOlderForm(TOlderForm olderForm)
    {
        m_OlderForm = olderForm;
        return *this;
    }
    CEventLevel& withHandOver(THandOver handOver)
    {
        m_HandOver = handOver;
        return *this;
    }

    const CEventLevel* base() const { return m_Base; }
    const quint8* groupCode() const { return &m_GroupCode; }
    const TFields& fields() const { return m_Fields; }
    TXmlForm xmlForm() const { return m_XmlForm; }
    TOlderForm olderForm() const { return m_OlderForm; }
    THandOver handOver() const { return m_HandOver; }

private:
    const CEventLevel* m_Base;
    quint8 m_GroupCode;
    TFields m_Fields;
    TXmlForm m_XmlForm;
    TOlderForm m_OlderForm = nullptr;
    THandOver m_HandOver = nullptr;
};
