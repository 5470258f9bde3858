#!/usr/bin/python3
"""The small hand-made sample: twelve customers, 2025-01 to 2026-12, every report exercised.

Usage:
    make_sample.py [--out DIR]

Writes DIR/ledger.csv, DIR/contracts.csv and DIR/contractsbilling.csv; DIR defaults to
examples/data_source in the repository. Nothing is random: every run writes the same files.

Who shows what (the current month is 2026-12):
    1001 Alderbrook Freight Co.     seats added (quantity), backup price rise, BCO add-on,
                                    cloud consumption; one schedule row without a customer id
    1002 Brightwater Dental Group   upgrade at renewal, cloud hosting, resold licences
    1003 Calloway Veterinary Clinics downgrade at renewal; 2026-12 ledger 5-10 % above contracts
    1004 Dunmore Precision Machining lost customer (last month 2026-08)
    1005 Emberton Pharmacy Ltd      new customer from 2026-05 with a BCO add-on; onboarding project
    1006 Halvorsen, Pike & Co.      seat and price decreases, plain downgrade; 2026-12 service
                                    desk revenue not booked (ledger more than 10 % short)
    1007 Glenrock Property Management resale only: hardware, maintenance, licences, a credit memo
    1008 Harrowgate Legal LLP       second contract added, then lost in 2026-12; retainer;
                                    a terminated line
    1009 Ironbark Outfitters Inc.   postings without a contract, odd references, a name spelled
                                    two ways, recurring block hours, a line without contract id
    1010 Juniper Ridge Schools      BCO quantity add-on and decreases; fixed-fee project
    1011 Brønnøy Fjordtech AS       new customer from 2026-11; projects billed into 2027
    1012 Lakeshore Textile Mills    lost customer in 2026-12
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_data as gd  # noqa: E402

# Item code -> (description, revenue account).
ITEMS = {code: (description, account) for code, description, account in
         gd.MS_ITEMS + gd.CLOUD_ITEMS + gd.RESALE_ITEMS +
         [gd.RETAINER_ITEM, gd.LICENCE_ITEM, gd.BLOCK_HOURS_ITEM]}
ITEMS.update(gd.PROJECT_ITEMS)
MONTHS = gd.Calendar(2025, 24)


def index(label):
    year, month = label.split("-")
    return (int(year) - 2025) * 12 + int(month) - 1


def cents(amount):
    return round(amount * 100)


class Sample:
    def __init__(self):
        self.contracts = []
        self.ledger = []
        self.billing = []

    def line(self, customer, contract, number, item, schedule, description=None, category="",
             status="Active", ref=None, unbooked=(), blank_contract=False):
        """Schedule rows of one contract line, and their ledger postings unless terminated.

        `schedule` lists (first month, last month, monthly amount); `unbooked` names months the
        ledger missed.
        """
        cid, cname = customer
        ctid, ctname = contract
        text, account = ITEMS[item]
        for first, last, amount in schedule:
            for m in range(index(first), index(last) + 1):
                date = MONTHS.date(m)
                self.contracts.append((cid, cname, "" if blank_contract else ctid, ctname, number,
                                       item, description or text, date, gd.money(cents(amount)),
                                       status, category))
                if status.strip().lower() != "terminated" and MONTHS.label(m) not in unbooked:
                    self.post(date, ref, "Revenue Recognition", account, customer,
                              ("", "") if blank_contract else contract, amount)

    def post(self, date, ref, doc, account, customer, contract, revenue):
        """A ledger row; revenue is positive here and booked with the ledger's negative sign."""
        self.ledger.append((date, ref, doc, account, customer[0], customer[1], contract[0],
                            contract[1], gd.money(-cents(revenue))))

    def bill(self, customer, contract, item, date, amount, billed, status="Active"):
        self.billing.append((customer[0], customer[1], contract[0], contract[1], item, date,
                             gd.money(cents(amount)), "true" if billed else "false", status))

    def monthly_bills(self, customer, contract, item, first, last, amount, billed_until):
        for m in range(index(first), index(last) + 1):
            date = MONTHS.date(m, 1)
            self.bill(customer, contract, item, date, amount, MONTHS.label(m) <= billed_until)


def build():
    s = Sample()
    all_months = ("2025-01", "2026-12")

    # Established; grows by seats, price and a BCO add-on; buys cloud consumption on top.
    c = (1001, "Alderbrook Freight Co.")
    k = (50011, "Alderbrook - Managed Network MSA 2023")
    s.line(c, k, 1, "M100", [(*all_months, 4800)], ref="RA-300111")
    s.line(c, k, 2, "M130", [("2025-01", "2026-02", 60 * 42.50), ("2026-03", "2026-12", 75 * 42.50)],
           description="Service Desk - per user x60", category="Quantity", ref="RA-300111")
    s.line(c, k, 3, "M160", [("2026-06", "2026-12", 650)],
           description="RITM0048213 - Additional firewall pair", ref="RITM0048213")
    s.line(c, k, 4, "M140", [("2025-01", "2025-12", 1200), ("2026-01", "2026-12", 1296)],
           category="Pricing", ref="RA-300111")
    for m in range(MONTHS.n_months):
        if m % 3 != 1:
            s.post(MONTHS.date(m, 4), f"CU-{MONTHS.label(m).replace('-', '')}-1001", "Invoice",
                   "43001", c, k, 180 + 35 * (m % 5))
    s.bill(c, k, "M100", "2025-03-01", 57600, True)
    s.bill(c, k, "M100", "2026-03-01", 57600, True)
    s.bill(c, k, "M100", "2027-03-01", 57600, False)

    # Upgraded at its renewal in 2026-04; hosting and resold licences beside it.
    c = (1002, "Brightwater Dental Group")
    k = (50021, "Brightwater - Workplace Services Agreement 2023")
    s.line(c, k, 1, "M110", [("2025-01", "2026-03", 40 * 55), ("2026-04", "2026-12", 48 * 55)],
           description="Managed Workplace - per user x40", category="Upgrade at Renewal",
           ref="RA-300121")
    s.line(c, k, 2, "L203", [(*all_months, 1450)], ref="RA-300121")
    s.line(c, k, 3, "L405", [("2025-07", "2026-12", 640)], ref="RA-300122")
    for m in range(0, MONTHS.n_months, 2):
        s.post(MONTHS.date(m, 6), f"CU-{MONTHS.label(m).replace('-', '')}-1002", "Invoice",
               "43002", c, k, 95)
    s.post("2026-06-06", "CU-202606-1002", "Credit Memo", "49100", c, k, -40)

    # Downgraded at its renewal in 2026-07; an accrual lifts 2026-12 by about 7 %.
    c = (1003, "Calloway Veterinary Clinics")
    k = (50031, "Calloway - Security Operations Agreement 2024")
    s.line(c, k, 1, "M120", [("2025-01", "2026-06", 6200), ("2026-07", "2026-12", 5270)],
           category="Downgrade at Renewal", ref="RA-300131")
    s.line(c, k, 2, "M180", [(*all_months, 900)], ref="RA-300131")
    s.post("2026-12-15", "JE-2612-0007", "Journal", "40204", c, k, 430)

    # Lost: the contract ends with 2026-08.
    c = (1004, "Dunmore Precision Machining")
    k = (50041, "Dunmore - Managed IT Services 2022")
    s.line(c, k, 1, "M100", [("2025-01", "2026-08", 3900)], status="Closed", ref="RA-300141")
    s.line(c, k, 2, "M150", [("2025-01", "2026-08", 1100)],
           description="Endpoint Management - per device x50", status="Closed", ref="RA-300141")
    s.bill(c, k, "M100", "2025-09-01", 46800, True)

    # New customer from 2026-05, with a BCO add-on in 2026-09 and an onboarding project.
    c = (1005, "Emberton Pharmacy Ltd")
    k = (50051, "Emberton - Managed Workplace Agreement 2026")
    s.line(c, k, 1, "M110", [("2026-05", "2026-12", 1980)],
           description="Managed Workplace - per user x36", ref="RA-300151")
    s.line(c, k, 2, "M130", [("2026-09", "2026-12", 420)],
           description="RITM0051877 - Add 10 service desk seats", ref="RITM0051877")
    p = (50052, "Emberton - Onboarding SOW")
    s.line(c, p, 1, "I902", [("2026-05", "2026-12", 1500)], ref="PRJ-40052")
    s.line(c, p, 2, "I905", [("2026-06", "2026-06", 2400)], ref="PRJ-40052")
    s.line(c, p, 3, "I590", [("2026-05", "2026-05", 750)], ref="PRJ-40052")
    s.bill(c, p, "I902", "2026-05-15", 6000, True)
    s.bill(c, p, "I902", "2026-08-15", 3000, True)
    s.bill(c, p, "I902", "2027-01-15", 3000, False)
    s.bill(c, p, "I905", "2026-06-30", 2400, True)
    s.bill(c, p, "I590", "2026-05-10", 750, True)

    # Shrinks: fewer seats, a lower price, a plain downgrade; December's service desk unbooked.
    c = (1006, "Halvorsen, Pike & Co.")
    k = (50061, "Halvorsen - Managed Services Agreement 2022")
    s.line(c, k, 1, "M130", [("2025-01", "2026-01", 80 * 40), ("2026-02", "2026-12", 65 * 40)],
           description="Service Desk - per user x80", category="Quantity", ref="RA-300161",
           unbooked=("2026-12",))
    s.line(c, k, 2, "M170", [("2025-01", "2026-09", 2000), ("2026-10", "2026-12", 1850)],
           category="Pricing", ref="RA-300161")
    s.line(c, k, 3, "M180", [("2025-01", "2026-04", 1500), ("2026-05", "2026-12", 1100)],
           ref="RA-300161")

    # Resale only: nothing recurring, so it never meets the managed-services reports.
    c = (1007, "Glenrock Property Management")
    k = (50071, "Glenrock - Hardware Order 2025")
    s.line(c, k, 1, "L214", [("2025-06", "2025-06", 18400)], ref="INV-2104101")
    s.line(c, k, 2, "L310", [("2025-06", "2026-05", 310)], ref="INV-2104101")
    s.line(c, k, 3, "L217", [("2026-02", "2026-02", 5200)], ref="INV-2104388")
    s.line(c, k, 4, "L311", [("2026-01", "2026-12", 95)], ref="INV-2104388")
    s.bill(c, k, "L214", "2025-06-03", 18400, True)
    s.bill(c, k, "L217", "2026-02-03", 5200, True)
    none = ("", "")
    s.post("2025-06-20", "CM-2104155", "Credit Memo", "44101", c, k, -1200)
    s.post("2025-08-12", "INV-2104190", "Invoice", "44102", c, none, 860)
    s.post("2026-04-09", "INV-2104460", "Invoice", "44404", c, none, 1340)
    s.post("2026-10-14", "INV-2104702", "Invoice", "44202", c, none, 2975)

    # A cloud-storage contract added in 2025-09, grown in 2026-03, gone in 2026-12.
    c = (1008, "Harrowgate Legal LLP")
    k = (50081, "Harrowgate - Managed Network MSA 2024")
    s.line(c, k, 1, "M100", [(*all_months, 5500)], ref="RA-300181")
    s.line(c, k, 2, "I903", [(*all_months, 2400)], ref="RA-300181")
    s.line(c, k, 3, "M150", [("2026-01", "2026-06", 700)], status="Terminated", ref="RA-300181")
    s.monthly_bills(c, k, "I903", "2025-01", "2027-03", 2400, "2026-11")
    a = (50082, "Harrowgate - Cloud Storage Addendum 2025")
    s.line(c, a, 1, "L401", [("2025-09", "2026-11", 780)], status="Closed", ref="RA-300182")
    s.line(c, a, 2, "L204", [("2026-03", "2026-11", 1150)], status="Closed", ref="RA-300182")

    # Loose ends: charges without a contract, references blank or padded, an old spelling.
    c = (1009, "Ironbark Outfitters Inc.")
    k = (50091, "Ironbark - Managed IT Services 2024")
    s.line(c, k, 1, "M150", [(*all_months, 1640)], description="Endpoint Management x40",
           category="Renewal - Flat", ref="RA-300191")
    s.line(c, k, 2, "I904", [(*all_months, 1550)], description="Recurring Block Hours - 10 hrs/month",
           ref="RA-300191")
    s.line(c, k, 3, "M160", [("2025-10", "2026-12", 310)], ref="RA-300192", blank_contract=True)
    s.monthly_bills(c, k, "I904", "2025-01", "2027-03", 1550, "2026-11")
    old_name = (1009, "Ironbark Outfitters, Inc.")
    s.post("2026-03-18", "INV-2104421", "Invoice", "40207", old_name, none, 260)
    s.post("2026-11-09", "INV-2104731", "Invoice", "40207", c, none, 120)
    s.post("2025-05-22", " INV-2104172 ", "Invoice", "42002", c, none, 1875)
    s.post("2025-11-07", "", "Invoice", "43008", c, none, 312.40)
    s.post("2026-07-16", "INV-2104610", "Invoice", "42002", old_name, none, 2250)
    s.post("2026-09-30", "INV-2104655", "Invoice", "48010", c, none, 75)

    # BCO add-on by quantity, later halved; another BCO line cut; a fixed-fee project.
    c = (1010, "Juniper Ridge Schools")
    k = (50101, "Juniper Ridge - Workplace Services Agreement 2025")
    s.line(c, k, 1, "M110", [("2025-04", "2025-08", 52 * 55), ("2025-09", "2026-12", 60 * 55)],
           description="Managed Workplace - per user x52", category="Quantity", ref="RA-300201")
    s.line(c, k, 2, "M180", [("2025-11", "2026-05", 375), ("2026-06", "2026-12", 225)],
           description="RITM0047730 - Add 25 endpoints to monitoring", category="Quantity",
           ref="RITM0047730")
    s.line(c, k, 3, "M140", [("2025-06", "2026-03", 540), ("2026-04", "2026-12", 270)],
           description="RITM0046915 - Additional backup storage 5 TB", ref="RITM0046915")
    p = (50102, "Juniper Ridge - Network Refresh SOW")
    s.line(c, p, 1, "I900", [("2026-01", "2026-12", 3000)], ref="PRJ-40102")
    s.line(c, p, 2, "L231", [("2026-03", "2026-06", 1250)], ref="PRJ-40102")
    s.line(c, p, 3, "L198", [("2026-04", "2026-04", 430)], ref="PRJ-40102")
    s.bill(c, p, "I900", "2026-01-15", 10800, True)
    s.bill(c, p, "I900", "2026-06-15", 14400, True)
    s.bill(c, p, "I900", "2026-12-15", 10800, True)
    s.bill(c, p, "L231", "2026-06-15", 5000, True)
    s.bill(c, p, "L198", "2026-04-30", 430, True)

    # New in 2026-11, grows in its second month; projects billed on into 2027.
    c = (1011, "Brønnøy Fjordtech AS")
    k = (50111, "Brønnøy - Security Operations Agreement 2026")
    s.line(c, k, 1, "M120", [("2026-11", "2026-12", 3300)], ref="RA-300211")
    s.line(c, k, 2, "L203", [("2026-11", "2026-11", 1600), ("2026-12", "2026-12", 2100)],
           category="Quantity", ref="RA-300211")
    p = (50112, "Brønnøy - Security Assessment SOW")
    s.line(c, p, 1, "I901", [("2026-10", "2026-12", 4200)], ref="PRJ-40112")
    s.line(c, p, 2, "I900", [("2026-11", "2026-12", 2500)], ref="PRJ-40112")
    s.bill(c, p, "I901", "2026-11-05", 4200, True)
    s.bill(c, p, "I901", "2026-12-05", 4200, True)
    s.bill(c, p, "I901", "2027-01-05", 4200, False)
    s.bill(c, p, "I900", "2027-02-15", 7500, False)
    s.bill(c, p, "I900", "2027-05-15", 7500, False)
    s.bill(c, p, "I900", "2026-12-15", 2000, False, status="Terminated")

    # Lost in the current month.
    c = (1012, "Lakeshore Textile Mills")
    k = (50121, "Lakeshore - Managed Services Agreement 2023")
    s.line(c, k, 1, "M105", [("2025-01", "2026-11", 2750)], status="Closed", ref="RA-300221")
    s.line(c, k, 2, "M140", [("2025-01", "2026-11", 600)], status="Closed", ref="RA-300221")

    # One schedule row lost its customer id in the export.
    row = list(s.contracts[1])
    row[0] = ""
    s.contracts[1] = tuple(row)
    # Month-end accruals of no customer, reversed on the first of the next month.
    for label, amount in (("2025-12", 1850), ("2026-06", 2400)):
        m = index(label)
        s.post(MONTHS.date(m, 28), f"JE-{label[2:4]}{label[5:]}-0002", "Journal", "40101",
               none, none, amount)
        s.post(MONTHS.date(m + 1, 1), f"JE-{label[2:4]}{label[5:]}-0002", "Journal", "40101",
               none, none, -amount)
    s.ledger.sort(key=lambda row: row[0])
    return s


def main(argv=None):
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "examples",
                               "data_source")
    parser = argparse.ArgumentParser(description="Write the small Corvanta sample data.")
    parser.add_argument("--out", default=os.path.normpath(default_out))
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    s = build()
    n_ledger = gd.write_csv_atomic(os.path.join(args.out, "ledger.csv"), gd.LEDGER_HEADER,
                                   s.ledger)
    n_contracts = gd.write_csv_atomic(os.path.join(args.out, "contracts.csv"),
                                      gd.CONTRACTS_HEADER, s.contracts)
    n_billing = gd.write_csv_atomic(os.path.join(args.out, "contractsbilling.csv"),
                                    gd.BILLING_HEADER, s.billing)
    print(f"{args.out}: {n_ledger} ledger rows, {n_contracts} contract rows, "
          f"{n_billing} billing rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
