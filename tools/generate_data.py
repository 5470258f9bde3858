#!/usr/bin/python3
"""Synthetic input data for Corvanta: ledger postings, contract revenue schedules, billing schedules.

Usage:
    generate_data.py --scale {S,M,L,W} --out DIR [--seed N]

Writes DIR/ledger.csv, DIR/contracts.csv and DIR/contractsbilling.csv (DIR is created when
missing). The output depends only on the scale and the seed; each scale has a fixed default seed,
so two runs with the same arguments write the same bytes. A summary of what was written (rows,
distinct references, months, contract rows per customer) goes to standard output.

    scale  customers  months  ledger rows  distinct refs  contract rows  billing rows
    S             50      24       ~2,600         ~1,700           ~900           ~350
    M          2,000      24      ~98,000        ~66,000        ~31,000        ~10,000
    L         20,000      24   ~1,000,000       ~680,000       ~314,000       ~100,000
    W         20,000      36     ~980,000       ~440,000       ~885,000       ~160,000

S, M and L cover 24 months, 2025-01 to 2026-12; W, the wide shape, covers 36 months, 2024-01 to
2026-12, with most customers on recurring schedules of several lines and its revenue postings
carrying one reference per contract and month, so its contract schedule is about three times that
of L and its ledger pivots hold far more references per customer. Billing schedules of projects
and recurring services may run into 2027 (the part still to bill).

Each file is written under a temporary name and renamed when complete; contractsbilling.csv is
renamed last, so its presence means the set is complete. A leftover contractsbilling.csv is removed
before anything else is written.

The data carries the irregularities of real exports: customer and contract ids as plain numbers
with some cells blank, postings without a contract, terminated contract lines, accounts with a
sub-account suffix ("40101-200"), references that are blank or padded with blanks, one customer id
under two spellings of its name, names with commas and non-ASCII letters, and ledger amounts that
disagree with the contract schedule for some customers and months.
"""

import argparse
import csv
import math
import os
import random
import signal
import sys

# Data is as of this day: later billing dates are still to bill, later postings do not exist yet.
AS_OF = "2026-12-21"

LEDGER_HEADER = ["Posting Date", "Reference No.", "Document Type", "Account", "Customer ID",
                 "Customer Name", "Contract ID", "Contract Name", "Amount"]
CONTRACTS_HEADER = ["Customer ID", "Customer Name", "Contract ID", "Contract Name", "Line Number",
                    "Item", "Item Description", "Scheduled Posting Date", "Amount", "Status",
                    "MRR Category"]
BILLING_HEADER = ["Customer ID", "Customer Name", "Contract ID", "Contract Name", "Item",
                  "Scheduled Billing Date", "Amount", "Billed", "Status"]


class Calendar:
    """Month index 0 is January of `first_year`; the data covers `n_months` months from there.

    Indexes past the last month go on into the following years (billing still to come).
    """

    def __init__(self, first_year, n_months):
        self.first_year = first_year
        self.n_months = n_months

    def year(self, i):
        return self.first_year + i // 12

    def label(self, i):
        return f"{self.first_year + i // 12:04d}-{i % 12 + 1:02d}"

    def date(self, i, day=1):
        return f"{self.label(i)}-{day:02d}"


class Scale:
    """The size and the mix of one data set; the defaults are those of S, M and L."""

    def __init__(self, customers, seed, calendar, recurring_share=0.21,
                 extra_items=(0, 0, 1, 1, 2, 3), contracts_per_customer=(1, 1, 1, 2, 2, 3),
                 monthly_refs=False, txn_rate_recurring=0.3, txn_rate_other=0.83,
                 cloud_usage_rate=0.7, service_billing_months=1):
        self.customers = customers
        self.seed = seed
        self.calendar = calendar
        # Share of customers on recurring schedules; the others buy projects and resale.
        self.recurring_share = recurring_share
        # Recurring items of a contract beside its main one, and contracts of a recurring
        # customer: drawn from these.
        self.extra_items = extra_items
        self.contracts_per_customer = contracts_per_customer
        # Whether revenue postings carry a new reference every month (a monthly recognition run
        # per contract) instead of one reference for the whole arrangement.
        self.monthly_refs = monthly_refs
        # Chance per month of postings without a schedule, for recurring and other customers.
        self.txn_rate_recurring = txn_rate_recurring
        self.txn_rate_other = txn_rate_other
        # Chance per month that a hosting customer is billed consumption on top.
        self.cloud_usage_rate = cloud_usage_rate
        # Months billed at once for the retainer and block hours (the rest is billed yearly).
        self.service_billing_months = service_billing_months


TWO_YEARS = Calendar(2025, 24)
SCALES = {
    "S": Scale(50, 5011, TWO_YEARS),
    "M": Scale(2000, 5023, TWO_YEARS),
    "L": Scale(20000, 5039, TWO_YEARS),
    # Wide: three years, half the customers on recurring schedules, a reference per contract
    # and month; few postings without a schedule, so the ledger stays near a million rows.
    "W": Scale(20000, 5051, Calendar(2024, 36), recurring_share=0.51,
               extra_items=(0, 0, 0, 1, 1, 2, 3), monthly_refs=True, txn_rate_recurring=0.008,
               txn_rate_other=0.025, cloud_usage_rate=0.2, service_billing_months=6),
}

# Recurring items of the managed-services schedule: (code, description, revenue account).
MS_ITEMS = [
    ("M100", "Managed Network Services", "40101"),
    ("M105", "Managed Network Services - Branch Sites", "40101-200"),
    ("M110", "Managed Workplace - per user", "40202"),
    ("M120", "Managed Security Operations", "40204"),
    ("M130", "Service Desk - per user", "40205-100"),
    ("M140", "Backup as a Service", "40206"),
    ("M150", "Endpoint Management - per device", "40207"),
    ("M160", "Managed Firewall", "40209"),
    ("M170", "Managed Database Administration", "40211"),
    ("M180", "Monitoring and Alerting", "40304"),
]
# Recurring items outside managed services proper that still book to managed-services accounts.
CLOUD_ITEMS = [
    ("L203", "Private Cloud Hosting", "43004"),
    ("L204", "Public Cloud Management", "43004-300"),
    ("L401", "Cloud Storage Subscription", "43004"),
]
RETAINER_ITEM = ("I903", "Virtual CIO Retainer", "42006")
LICENCE_ITEM = ("L405", "Resold Licences with Managed Support", "44403")
BLOCK_HOURS_ITEM = ("I904", "Recurring Block Hours", "42004")
# Project items: (code, description, revenue account).
PROJECT_ITEMS = {
    "I900": ("Project Services - Fixed Fee", "42001"),
    "I901": ("Consulting - Time and Materials", "42002"),
    "I902": ("Implementation Services", "42003"),
    "I905": ("Training Services", "42005"),
    "L231": ("Third-Party Professional Services", "43005"),
    "L198": ("Project Expenses Rebill", "43006"),
    "I590": ("Onboarding Fee", "43007"),
}
RESALE_ITEMS = [
    ("L214", "Hardware Resale", "44101"),
    ("L217", "Software Licence Resale", "44201"),
    ("L310", "Hardware Maintenance Resale", "44301"),
    ("L311", "Software Subscription Resale", "44401"),
]
RESALE_ACCOUNTS = ["44101", "44102", "44103", "44201", "44202", "44203", "44301", "44302",
                   "44401", "44402", "44404"]
CLOUD_USAGE_ACCOUNTS = ["43001", "43002", "43003"]
CLOUD_REBATE_ACCOUNT = "49100"
TM_ACCOUNTS = ["42002", "43008"]
# Base accounts of managed-services revenue, the ones the contract schedule is checked against.
MS_BASES = {"40101", "40202", "40204", "40205", "40206", "40207", "40209", "40211", "40304",
            "42006", "43004", "44403"}
# Miscellaneous revenue: an account that belongs to no report group.
MISC_ACCOUNT = "48010"

BCO_TEXTS = ["Add 25 endpoints to monitoring", "Additional firewall pair", "Extra VPN concentrator",
             "Add branch site to SD-WAN", "Additional backup storage 5 TB",
             "Add 10 service desk seats", "Extra SIEM log source pack",
             "Additional database instance", "Wireless survey follow-up support",
             "Add second internet circuit management"]
PROJECT_NAMES = ["Network Refresh", "Email Migration", "Data Centre Exit", "SD-WAN Rollout",
                 "Firewall Upgrade", "Identity Consolidation", "Backup Modernisation",
                 "Office Relocation", "Endpoint Rollout", "Disaster Recovery Test",
                 "Security Assessment", "Cloud Landing Zone"]
MAIN_CONTRACT_NAMES = ["Managed Services Agreement", "Managed IT Services", "Managed Network MSA",
                       "Security Operations Agreement", "Workplace Services Agreement"]
ADDON_CONTRACT_NAMES = ["Cloud Hosting Addendum", "Service Desk Expansion", "Security Add-On SOW",
                        "Backup Services Amendment", "Monitoring Extension"]
RESALE_CONTRACT_NAMES = ["Hardware Order", "Licence Renewal", "Maintenance Renewal",
                         "Equipment Purchase"]
ODD_CATEGORIES = ["Renewal - Flat", "Co-Term", "Migration"]
TERMINATED_STATUSES = ["Terminated", "Terminated", "TERMINATED", " terminated "]

NAME_FIRST = [
    "Alder", "Amberly", "Ashgrove", "Bellhaven", "Birchwood", "Blackmoor", "Bluefen", "Bramble",
    "Brightwater", "Caldera", "Calloway", "Cedarline", "Clearbrook", "Cobalt", "Copperleaf",
    "Cresthill", "Dunmore", "Eastlake", "Elmstead", "Emberton", "Fairhollow", "Fenwick", "Foxglove",
    "Glenrock", "Goldcrest", "Granite", "Greystone", "Halcyon", "Harrowgate", "Hazelmere",
    "Highmoor", "Hollyfield", "Ironbark", "Juniper", "Kestrel", "Kingsmead", "Lakeshore",
    "Larkspur", "Linden", "Lowmarsh", "Marlowe", "Meadowlark", "Millbrook", "Northgate", "Oakhurst",
    "Orchard", "Pebblestone", "Pinecrest", "Quarry", "Ravenswood", "Redfern", "Riverbend",
    "Rosewater", "Saltmarsh", "Silverbirch", "Stonebridge", "Summerfield", "Thornbury", "Tidewell",
    "Upland", "Valebrook", "Westerly", "Whitcombe", "Willowby", "Windmere", "Yarrow",
]
NAME_SECOND = [
    "Analytics", "Architects", "Bakeries", "Biotech", "Brewing", "Builders", "Capital",
    "Cartography", "Clinics", "Components", "Consulting", "Dental", "Design", "Distribution",
    "Electrical", "Energy", "Engineering", "Foods", "Freight", "Furniture", "Health", "Holdings",
    "Hospitality", "Insurance", "Labs", "Legal", "Logistics", "Machining", "Marine", "Media",
    "Medical", "Metals", "Mills", "Motors", "Optics", "Outfitters", "Packaging", "Pharmacy",
    "Plastics", "Printing", "Properties", "Realty", "Robotics", "Schools", "Software", "Studios",
    "Supply", "Systems", "Textiles", "Therapeutics", "Tools", "Trading", "Transit", "Travel",
    "Utilities", "Ventures", "Veterinary", "Vineyards", "Water Works", "Wholesale",
]
NAME_SUFFIX = ["Inc.", "LLC", "Ltd", "Group", "Co.", "Partners", "Corp.", "GmbH", "", ""]
# A few names that need quoting or are not plain ASCII.
SPECIAL_NAMES = ["Halvorsen, Pike & Co.", "Brønnøy Fjordtech AS", "Café Lumière SARL",
                 "Ostrava Přesnost s.r.o.", "Dale, Finch and Moor LLP", "Zürichsee Logistik AG",
                 "Sørvik Marine, Inc.", "Montaña Verde Foods S.A."]


def money(cents):
    """Cents as a decimal text with two places (always a point, so the column reads as real)."""
    sign = "-" if cents < 0 else ""
    cents = abs(cents)
    return f"{sign}{cents // 100}.{cents % 100:02d}"


class AtomicCsv:
    """A CSV file written under a temporary name; `commit` renames it into place."""

    def __init__(self, path, header):
        self.path = path
        self.tmp = f"{path}.tmp{os.getpid()}"
        self._file = open(self.tmp, "w", encoding="utf-8", newline="", buffering=1 << 20)
        self.writer = csv.writer(self._file, lineterminator="\n")
        self.writer.writerow(header)
        self.rows = 0

    def write(self, row):
        self.writer.writerow(row)
        self.rows += 1

    def write_many(self, rows):
        self.writer.writerows(rows)
        self.rows += len(rows)

    def commit(self):
        self._file.flush()
        os.fsync(self._file.fileno())
        self._file.close()
        os.replace(self.tmp, self.path)

    def discard(self):
        if not self._file.closed:
            self._file.close()
        if os.path.exists(self.tmp):
            os.remove(self.tmp)


def write_csv_atomic(path, header, rows):
    """Writes a whole file at once, under a temporary name first."""
    out = AtomicCsv(path, header)
    try:
        out.write_many(rows)
        out.commit()
    except BaseException:
        out.discard()
        raise
    return out.rows


class Deck:
    """Draws from a shuffled pile of weighted cards, reshuffling it when it runs out."""

    def __init__(self, rng, weighted):
        self.rng = rng
        self.cards = [card for card, weight in weighted for _ in range(weight)]
        self.pile = []

    def draw(self):
        if not self.pile:
            self.pile = self.cards[:]
            self.rng.shuffle(self.pile)
        return self.pile.pop()


class Quirk:
    """A rare event that happens at `rate`, and at least once: at a chosen early opportunity."""

    def __init__(self, rng, rate, forced_at):
        self.rng = rng
        self.rate = rate
        self.forced_at = forced_at
        self.chances = 0
        self.hits = 0

    def __call__(self):
        self.chances += 1
        hit = self.rng.random() < self.rate or (self.hits == 0 and self.chances > self.forced_at)
        self.hits += hit
        return hit


def company_names(rng, count):
    pool = [f"{a} {b}" + (f" {s}" if s else "")
            for a in NAME_FIRST for b in NAME_SECOND for s in NAME_SUFFIX[:8]]
    rng.shuffle(pool)
    names = pool[:count]
    # The special names replace a few spread-out entries, so small scales get them too.
    for k, special in enumerate(SPECIAL_NAMES[:max(2, count // 2000)]):
        names[(k * 7 + 3) % count] = special
    return names


def short_name(name):
    return name.split(",")[0].split(" ")[0]


class Line:
    __slots__ = ("number", "item", "description", "account", "category", "amounts", "status",
                 "ref_by_month", "blank_contract", "posts")

    def __init__(self, number, item, description, account, category, amounts, ref_by_month,
                 status="Active", posts=True):
        self.number = number
        self.item = item
        self.description = description
        self.account = account
        self.category = category
        self.amounts = amounts
        self.status = status
        self.ref_by_month = ref_by_month
        self.blank_contract = False
        # Whether the ledger books this line's schedule (terminated lines never reach it).
        self.posts = posts


class Contract:
    __slots__ = ("id", "name", "lines", "billing")

    def __init__(self, contract_id, name):
        self.id = contract_id
        self.name = name
        self.lines = []
        self.billing = []  # (item, date text, cents, billed text, status)


class Generator:
    def __init__(self, scale, seed):
        self.rng = random.Random(seed)
        self.scale = scale
        self.count = scale.customers
        self.cal = scale.calendar
        self.n = scale.calendar.n_months
        rng = self.rng
        self.next_contract = 50001
        self.next_ref = 100001
        self.next_ritm = 41000 + rng.randrange(1000)
        self.next_invoice = 2100001
        self.next_journal = [1] * self.n
        self.ledger = [[] for _ in range(self.n)]
        # What the run wrote, beyond the row counts: for the summary.
        self.schedule_months = [False] * self.n
        self.ledger_months = [False] * self.n
        self.refs = set()
        self.billing_dates = []
        self.q_blank_cust_row = Quirk(rng, 0.0012, 40)
        self.q_blank_contract_line = Quirk(rng, 0.01, 10)
        self.q_blank_line_no = Quirk(rng, 0.0008, 60)
        self.q_terminated = Quirk(rng, 0.07, 3)
        self.q_ref_blank = Quirk(rng, 0.0015, 50)
        self.q_ref_padded = Quirk(rng, 0.002, 80)
        self.q_post_no_contract = Quirk(rng, 0.002, 120)
        self.q_name_missing = Quirk(rng, 0.002, 30)
        self.q_name_variant = Quirk(rng, 0.01, 5)
        self.q_cat_padded = Quirk(rng, 0.04, 2)
        self.q_cat_lower = Quirk(rng, 0.03, 4)
        self.q_bco_lower = Quirk(rng, 0.05, 1)
        self.q_ritm_late = Quirk(rng, 0.04, 2)
        self.q_credit_line = Quirk(rng, 0.04, 3)
        self.q_late_posting = Quirk(rng, 0.3, 1)
        self.q_billed_blank = Quirk(rng, 0.004, 20)
        # Shuffled decks rather than independent draws, so that even the small scale holds
        # every kind of movement.
        moves = [(("flat", True), 9), (("quantity", True), 4), (("quantity", False), 2),
                 (("pricing", True), 3), (("pricing", False), 1), (("amend", True), 3),
                 (("amend", False), 2)]
        self.moves = Deck(rng, moves)
        self.renewal_moves = Deck(rng, moves + [(("renewal", True), 4), (("renewal", False), 4)])
        self.starts = Deck(rng, [("established", 11), ("later", 4), ("new", 5)])
        self.churn = Deck(rng, [(True, 1), (False, 6)])

    # ----- small helpers -------------------------------------------------------------------

    def contract_id(self):
        self.next_contract += 1
        return self.next_contract - 1

    def ref(self, prefix="RA-"):
        self.next_ref += 1
        return f"{prefix}{self.next_ref - 1:06d}"

    def invoice(self):
        self.next_invoice += 1
        return f"INV-{self.next_invoice - 1:07d}"

    def journal(self, m):
        n = self.next_journal[m]
        self.next_journal[m] += 1
        return f"JE-{self.cal.year(m) % 100:02d}{m % 12 + 1:02d}-{n:04d}"

    def ritm(self):
        self.next_ritm += 1 + self.rng.randrange(40)
        return f"RITM{self.next_ritm:07d}"

    def monthly_cents(self, median, spread=0.8):
        return max(5000, int(self.rng.lognormvariate(math.log(median), spread) * 100))

    def day_in(self, m):
        last = 21 if m == self.n - 1 else 28
        return self.cal.date(m, self.rng.randint(2, last))

    def post(self, m, date, ref, doc, account, cust, contract_id, contract_name, cents):
        """One ledger row; `cust` is (id, name) as written, so blanks are the caller's choice."""
        self.ledger[m].append((date, ref, doc, account, cust[0], cust[1], contract_id,
                               contract_name, cents))

    # ----- contract schedules --------------------------------------------------------------

    def step_series(self, start, end, qty, unit, amounts=None):
        """Monthly amounts of qty x unit from start to end (exclusive), into `amounts` if given."""
        amounts = [0] * self.n if amounts is None else amounts
        for i in range(start, end):
            amounts[i] = qty * unit
        return amounts

    def recurring_line(self, number, start, end, renewal, item, contract_ref):
        """A recurring line with at most one movement; its category says which kind."""
        rng = self.rng
        code, description, account = item
        at = rng.randint(start + 2, end - 2) if end - start >= 5 else None
        if renewal is not None and start < renewal < end:
            kind, up = self.renewal_moves.draw()
        elif at is not None:
            kind, up = self.moves.draw()
        else:
            kind, up = "flat", True
        qty = rng.choice([1, 1, 1, 2, 3, 5, 10, 12, 25, 40, 60, 120])
        if kind == "quantity":
            qty = max(qty, rng.choice([5, 10, 25, 40]))
        unit = max(2500, self.monthly_cents(2400, 0.9) // qty // 5 * 5)
        amounts = self.step_series(start, end, qty, unit)
        category = ""
        if kind == "flat":
            if rng.random() < 0.06:
                category = rng.choice(ODD_CATEGORIES)
        elif kind == "quantity":
            category = "Quantity"
            new_qty = round(qty * (rng.uniform(1.1, 1.6) if up else rng.uniform(0.5, 0.9)))
            self.step_series(at, end, new_qty, unit, amounts)
        elif kind == "pricing":
            category = "Pricing"
            factor = rng.uniform(1.03, 1.12) if up else rng.uniform(0.85, 0.97)
            self.step_series(at, end, qty, int(unit * factor), amounts)
        elif kind == "renewal":
            category = "Upgrade at Renewal" if up else "Downgrade at Renewal"
            factor = rng.uniform(1.05, 1.35) if up else rng.uniform(0.65, 0.95)
            self.step_series(renewal, end, qty, int(unit * factor), amounts)
        else:
            # An amendment without a category of its own.
            factor = rng.uniform(1.1, 1.5) if up else rng.uniform(0.6, 0.9)
            self.step_series(at, end, qty, int(unit * factor), amounts)
        if category == "Quantity":
            if self.q_cat_padded():
                category = " Quantity "
            elif self.q_cat_lower():
                category = "quantity"
        refs = contract_ref
        if renewal is not None and start < renewal < end and category.endswith("at Renewal"):
            # The renewed term is a new revenue arrangement.
            new_refs = self.schedule_refs(renewal, end)
            refs = [contract_ref[i] if i < renewal else new_refs[i] for i in range(self.n)]
        return Line(number, code, f"{description}" + (f" x{qty}" if qty > 1 else ""), account,
                    category, amounts, refs)

    def addon_line(self, number, start, end, main_item, contract_ref):
        rng = self.rng
        code, description, account = main_item
        amounts = self.step_series(start, end, 1, self.monthly_cents(600, 0.7))
        if rng.random() < 0.6:
            ritm = self.ritm()
            text = rng.choice(BCO_TEXTS)
            desc = f"{ritm} - {text}"
            if self.q_bco_lower():
                desc = f"  {ritm.lower()} {text}"
            category = "Quantity" if rng.random() < 0.4 else ""
            if end - start >= 6 and rng.random() < 0.3:
                at = rng.randint(start + 3, end - 1)
                for i in range(at, end):
                    amounts[i] = amounts[i] // 2
            refs = [ritm] * self.n
        else:
            category = "Quantity"
            desc = f"{description} - additional seats"
            if self.q_ritm_late():
                desc = f"{description} - added per {self.ritm()}"
            refs = contract_ref
        return Line(number, code, desc, account, category, amounts, refs)

    def schedule_refs(self, start, end):
        """References of an arrangement's revenue postings by month, for months start to end."""
        if self.scale.monthly_refs:
            refs = [""] * self.n
            for i in range(start, end):
                refs[i] = self.ref()
            return refs
        return [self.ref()] * self.n

    def contract_lines(self, contract, start, end, renewal, main):
        rng = self.rng
        contract_ref = self.schedule_refs(start, end)
        number = 1
        items = [main]
        for _ in range(rng.choice(self.scale.extra_items)):
            pick = rng.random()
            if pick < 0.45:
                items.append(rng.choice(MS_ITEMS))
            elif pick < 0.75:
                items.append(rng.choice(CLOUD_ITEMS))
            elif pick < 0.88:
                items.append(RETAINER_ITEM)
            else:
                items.append(LICENCE_ITEM)
        for item in items:
            contract.lines.append(
                self.recurring_line(number, start, end, renewal, item, contract_ref))
            number += 1
        if end - start >= 4:
            for _ in range(rng.choice([0, 0, 0, 1, 1, 2])):
                a = rng.randint(start + 1, end - 1)
                contract.lines.append(self.addon_line(number, a, end, main, contract_ref))
                number += 1
            if self.q_credit_line():
                a = rng.randint(start + 1, end - 1)
                credit = -self.monthly_cents(150, 0.5)
                contract.lines.append(Line(number, main[0], "Loyalty discount", main[2], "Pricing",
                                           self.step_series(a, end, 1, credit), contract_ref))
                number += 1
        if rng.random() < 0.12:
            contract.lines.append(Line(number, BLOCK_HOURS_ITEM[0],
                                       f"{BLOCK_HOURS_ITEM[1]} - 10 hrs/month",
                                       BLOCK_HOURS_ITEM[2], "",
                                       self.step_series(start, end, 10, rng.choice([14500, 16500])),
                                       contract_ref))
            number += 1
        if self.q_terminated():
            # A line cancelled before go-live: scheduled, never booked.
            t_start = rng.randint(start, max(start, end - 3))
            t_end = min(end, t_start + rng.randint(1, 12))
            code, description, account = rng.choice(MS_ITEMS)
            contract.lines.append(Line(number, code, description, account, "",
                                       self.step_series(t_start, t_end, 1,
                                                        self.monthly_cents(900, 0.6)),
                                       contract_ref, status=rng.choice(TERMINATED_STATUSES),
                                       posts=False))
            number += 1
        for line in contract.lines:
            if self.q_blank_contract_line():
                line.blank_contract = True
            if line.status == "Active" and line.amounts[self.n - 1] == 0:
                line.status = "Closed"

    def recurring_billing(self, contract, line, until):
        """Billing of a service line every few months in advance (every month in most scales),
        continued past the data to the end of its term."""
        last = max(i for i in range(self.n) if line.amounts[i]) if any(line.amounts) else -1
        first = min(i for i in range(self.n) if line.amounts[i]) if last >= 0 else 0
        stop = max(last + 1, until)
        period = self.scale.service_billing_months
        for i in range(first, stop, period):
            cents = sum(line.amounts[min(k, last)] for k in range(i, min(i + period, stop))) \
                if last >= 0 else 0
            self.bill(contract, line.item, self.cal.date(i, 1), cents)

    def annual_billing(self, contract, line, start, ongoing):
        """Managed services are billed a year in advance on each anniversary of the term."""
        anniversary = start if start > 0 else self.rng.randint(0, 11)
        while anniversary < self.n:
            cents = sum(line.amounts[anniversary:anniversary + 12])
            if anniversary + 12 >= self.n and ongoing:
                cents += line.amounts[self.n - 1] * (anniversary + 12 - self.n)
            if cents:
                self.bill(contract, line.item, self.cal.date(anniversary, 1), cents)
            anniversary += 12
        if ongoing and line.amounts[self.n - 1]:
            self.bill(contract, line.item, self.cal.date(anniversary, 1),
                      line.amounts[self.n - 1] * 12)

    def bill(self, contract, item, date, cents, status="Active"):
        rng = self.rng
        due = date <= AS_OF
        billed = "true" if due and rng.random() < 0.9 else "false"
        if self.q_billed_blank():
            billed = ""
        contract.billing.append((item, date, cents, billed, status))

    # ----- customers -----------------------------------------------------------------------

    def recurring_customer(self, customer):
        rng = self.rng
        kind = self.starts.draw()
        if kind == "established":
            start = 0
        elif kind == "later":
            start = rng.randint(1, self.n - 12)
        else:
            # Fewer than twelve active months by the end of the data: a new customer.
            start = rng.randint(self.n - 11, self.n - 1)
        end = self.n
        if start <= 6 and self.churn.draw():
            end = rng.randint(max(start + 12, 9), self.n - 1)
        contracts = []
        n_contracts = rng.choice(self.scale.contracts_per_customer)
        for k in range(n_contracts):
            c_start = start if k == 0 else \
                rng.randint(start + 1, self.n) if start < self.n - 2 else 99
            if c_start >= end:
                continue
            c_end = end
            if k > 0 and end == self.n and c_end - c_start >= 8 and rng.random() < 0.12:
                c_end = rng.randint(c_start + 6, self.n - 1)
            term = rng.choice([12, 12, 24, 36])
            renewal = rng.randint(1, self.n - 1) if c_start == 0 else c_start + term
            renewal = renewal if renewal < c_end else None
            main = rng.choice(MS_ITEMS) if k == 0 else rng.choice(MS_ITEMS + CLOUD_ITEMS)
            names = MAIN_CONTRACT_NAMES if k == 0 else ADDON_CONTRACT_NAMES
            first = self.cal.first_year
            year = self.cal.year(c_start) if c_start > 0 else \
                rng.choice([first - 3, first - 2, first - 1])
            contract = Contract(self.contract_id(),
                                f"{short_name(customer[1])} - {rng.choice(names)} {year}")
            self.contract_lines(contract, c_start, c_end, renewal, main)
            for line in contract.lines:
                if not line.posts:
                    continue
                if line.item in ("I903", "I904"):
                    self.recurring_billing(contract, line,
                                           c_end if c_end < self.n else self.n + 6)
                else:
                    self.annual_billing(contract, line, c_start, c_end == self.n)
            contracts.append(contract)
        if rng.random() < 0.28:
            contracts.append(self.project(customer))
        return contracts, end

    def project(self, customer):
        """A one-off project: revenue spread over its months, billed by milestone."""
        rng = self.rng
        contract = Contract(self.contract_id(),
                            f"{short_name(customer[1])} - {rng.choice(PROJECT_NAMES)} SOW")
        p_start = rng.randint(0, self.n - 2)
        months = rng.randint(2, 10)
        codes = [rng.choice(["I900", "I900", "I901"])]
        codes += [c for c, p in (("I902", 0.5), ("I905", 0.35), ("L231", 0.25), ("L198", 0.3),
                                 ("I590", 0.1)) if rng.random() < p]
        ref = [self.ref("PRJ-")] * self.n
        for number, code in enumerate(codes, start=1):
            description, account = PROJECT_ITEMS[code]
            total = self.monthly_cents(18000 if code in ("I900", "I901") else 4000, 0.7)
            per_month = total // months // 100 * 100
            total = per_month * months
            amounts = self.step_series(p_start, min(self.n, p_start + months), 1, per_month)
            contract.lines.append(Line(number, code, description, account, "", amounts, ref))
            if code == "I901":
                for i in range(p_start, p_start + months):
                    self.bill(contract, code, self.cal.date(i + 1, 5), per_month)
            elif code == "I590":
                self.bill(contract, code, self.cal.date(p_start, 10), total)
            else:
                parts = [0.3, 0.4, 0.3] if code == "I900" else [0.5, 0.5] if code == "I902" else [1]
                billed = 0
                for k, share in enumerate(parts):
                    cents = total - billed if k == len(parts) - 1 else int(total * share)
                    billed += cents
                    at = p_start + round((months - 1) * k / max(1, len(parts) - 1))
                    status = "Active"
                    if rng.random() < 0.03:
                        status = rng.choice(TERMINATED_STATUSES)
                    self.bill(contract, code, self.cal.date(at, 15), cents, status)
        return contract

    def resale_contract(self, customer):
        rng = self.rng
        contract = Contract(self.contract_id(),
                            f"{short_name(customer[1])} - {rng.choice(RESALE_CONTRACT_NAMES)}")
        at = rng.randint(0, self.n - 1)
        ref = [self.invoice()] * self.n
        code, description, account = rng.choice(RESALE_ITEMS[:2])
        one_off = self.monthly_cents(9000, 0.9)
        contract.lines.append(Line(1, code, description, account, "",
                                   self.step_series(at, at + 1, 1, one_off), ref))
        if rng.random() < 0.5:
            code, description, account = rng.choice(RESALE_ITEMS[2:])
            contract.lines.append(Line(2, code, description, account, "",
                                       self.step_series(at, min(self.n, at + 12), 1,
                                                        one_off // 60 // 100 * 100 + 100), ref))
        self.bill(contract, contract.lines[0].item, self.cal.date(at, 3), one_off)
        return contract

    def write_schedule(self, out, customer, contracts):
        cid, cname = customer
        for contract in contracts:
            for line in contract.lines:
                ctid = "" if line.blank_contract else contract.id
                for i in range(self.n):
                    cents = line.amounts[i]
                    if not cents:
                        continue
                    self.schedule_months[i] = True
                    row_cid = "" if self.q_blank_cust_row() else cid
                    line_no = "" if self.q_blank_line_no() else line.number
                    out.write((row_cid, cname, ctid, contract.name, line_no, line.item,
                               line.description, self.cal.date(i), money(cents), line.status,
                               line.category))

    def write_billing(self, out, customer, contracts):
        cid, cname = customer
        for contract in contracts:
            for item, date, cents, billed, status in contract.billing:
                self.billing_dates.append(date)
                out.write((cid, cname, contract.id, contract.name, item, date, money(cents),
                           billed, status))

    def book_schedule(self, customer, contracts):
        """Ledger postings of the contract schedules, with the disagreements real books have."""
        rng = self.rng
        cust = customer
        if contracts and self.q_name_variant():
            # The ledger still spells the name the way it was before a rename.
            variant = customer[1].replace(" Inc.", ", Inc.").replace(" LLC", ", LLC")
            cust = (customer[0], variant if variant != customer[1] else customer[1] + " (old)")
        totals = [0] * self.n  # managed-services revenue per month, for the disagreements
        main = {}
        for contract in contracts:
            for line in contract.lines:
                if not line.posts:
                    continue
                for i in range(self.n):
                    cents = line.amounts[i]
                    if not cents:
                        continue
                    ctid = contract.id
                    ctname = contract.name
                    if self.q_post_no_contract():
                        ctid = ctname = ""
                    ref = line.ref_by_month[i]
                    if self.q_ref_blank():
                        ref = ""
                    elif self.q_ref_padded():
                        ref = f" {ref} "
                    date = self.cal.date(i)
                    # Now and then the name is missing on a posting; the id still says who.
                    who = (cust[0], "") if self.q_name_missing() else cust
                    if not line.account.startswith("4010") and rng.random() < 0.08 \
                            and "-" not in line.account and abs(cents) >= 1000:
                        # Split between the account and its sub-account.
                        part = cents * 6 // 10
                        self.post(i, date, ref, "Revenue Recognition", line.account, who, ctid,
                                  ctname, -part)
                        self.post(i, date, ref, "Revenue Recognition", line.account + "-200",
                                  who, ctid, ctname, -(cents - part))
                    else:
                        self.post(i, date, ref, "Revenue Recognition", line.account, who, ctid,
                                  ctname, -cents)
                    if line.account[:5] in MS_BASES:
                        totals[i] += cents
                        if i not in main or abs(cents) > abs(main[i][1].amounts[i]):
                            main[i] = (contract, line)
        for i in range(self.n):
            if totals[i] <= 0:
                continue
            rate = 0.04 if i == self.n - 1 else 0.015
            roll = rng.random()
            contract, line = main[i]
            if roll < rate:
                # An accrual booked a little off; sometimes reversed the month after.
                pct = rng.uniform(0.06, 0.095) * rng.choice([1, -1])
                self.adjust(i, cust, contract, line, int(totals[i] * pct))
                if i + 1 < self.n and totals[i + 1] > 0 and rng.random() < 0.4:
                    self.adjust(i + 1, cust, contract, line, -int(totals[i] * pct))
            elif roll < 2 * rate:
                kind = rng.random()
                if kind < 0.35 and i + 1 < self.n and line.amounts[i + 1] and \
                        line.amounts[i] > totals[i] * 0.15:
                    # Missed in this month, caught up in the next.
                    self.unpost(i, cust[0], line.ref_by_month[i], -line.amounts[i])
                    self.post(i + 1, self.cal.date(i + 1, 1), line.ref_by_month[i + 1],
                              "Revenue Recognition", line.account, cust, contract.id,
                              contract.name, -line.amounts[i])
                else:
                    pct = rng.uniform(0.12, 0.45) * rng.choice([1, -1])
                    self.adjust(i, cust, contract, line, int(totals[i] * pct))

    def unpost(self, m, cid, ref, cents):
        rows = self.ledger[m]
        for k in range(len(rows) - 1, -1, -1):
            row = rows[k]
            if row[4] == cid and row[1] == ref and row[8] == cents:
                del rows[k]
                return

    def adjust(self, m, cust, contract, line, cents):
        if cents:
            self.post(m, self.day_in(m), self.journal(m), "Journal", line.account, cust,
                      contract.id, contract.name, -cents)

    def late_postings(self, customer, contracts, end):
        """A lost customer still billed once after leaving, then credited."""
        if end >= self.n - 1 or not self.q_late_posting():
            return
        contract = contracts[0]
        line = contract.lines[0]
        cents = line.amounts[end - 1]
        if not cents:
            return
        self.post(end, self.cal.date(end), line.ref_by_month[end - 1], "Revenue Recognition",
                  line.account, customer, contract.id, contract.name, -cents)
        if end + 1 < self.n:
            self.post(end + 1, self.day_in(end + 1), self.invoice().replace("INV", "CM"),
                      "Credit Memo", line.account, customer, contract.id, contract.name, cents)

    def cloud_usage(self, customer, contracts):
        rng = self.rng
        cloud = [(c, l) for c in contracts for l in c.lines if l.item in ("L203", "L204", "L401")]
        if not cloud:
            return
        contract, line = cloud[0]
        account = rng.choice(CLOUD_USAGE_ACCOUNTS)
        for i in range(self.n):
            if line.amounts[i] and rng.random() < self.scale.cloud_usage_rate:
                ref = f"CU-{self.cal.label(i).replace('-', '')}-{customer[0]}"
                self.post(i, self.cal.date(i, 3), ref, "Invoice", account, customer, contract.id,
                          contract.name, -self.monthly_cents(300, 1.0))
                if rng.random() < 0.1:
                    self.post(i, self.cal.date(i, 3), ref, "Invoice", CLOUD_REBATE_ACCOUNT,
                              customer, contract.id, contract.name, self.monthly_cents(40, 0.5))

    def transactions(self, customer, active_from, active_to, rate):
        """Postings without a schedule: resale, time and materials, cloud consumption."""
        rng = self.rng
        for i in range(active_from, active_to):
            if rng.random() >= rate:
                continue
            for _ in range(rng.choice([1, 2, 2, 3, 3, 4, 5])):
                kind = rng.random()
                ref = self.invoice()
                doc = "Invoice"
                if kind < 0.55:
                    account = rng.choice(RESALE_ACCOUNTS)
                    cents = -self.monthly_cents(1800, 1.1)
                elif kind < 0.75:
                    account = rng.choice(TM_ACCOUNTS)
                    cents = -self.monthly_cents(2500, 0.8)
                elif kind < 0.755:
                    # An ad-hoc managed-services charge outside any contract.
                    account = rng.choice(MS_ITEMS)[2]
                    cents = -self.monthly_cents(400, 0.6)
                elif kind < 0.785:
                    account = MISC_ACCOUNT
                    cents = -self.monthly_cents(120, 0.6)
                else:
                    account = rng.choice(CLOUD_USAGE_ACCOUNTS)
                    cents = -self.monthly_cents(250, 1.0)
                if rng.random() < 0.05:
                    cents = -cents
                    doc = "Credit Memo"
                    ref = ref.replace("INV", "CM")
                self.post(i, self.day_in(i), ref, doc, account, customer, "", "", cents)

    def unassigned_journals(self):
        """Revenue journals that carry no customer at all (accruals and their reversals)."""
        rng = self.rng
        per_month = max(1, self.count // 2500)
        for i in range(self.n):
            for _ in range(per_month):
                account = rng.choice(MS_ITEMS)[2]
                cents = self.monthly_cents(3000, 0.8)
                ref = self.journal(i)
                self.post(i, self.cal.date(i, 28 if i < self.n - 1 else 20), ref, "Journal",
                          account, ("", ""), "", "", -cents)
                if i + 1 < self.n:
                    self.post(i + 1, self.cal.date(i + 1, 1), ref, "Journal", account, ("", ""),
                              "", "", cents)

    def run(self, out_dir):
        rng = self.rng
        names = company_names(rng, self.count)
        ledger_path = os.path.join(out_dir, "ledger.csv")
        contracts_out = AtomicCsv(os.path.join(out_dir, "contracts.csv"), CONTRACTS_HEADER)
        billing_out = AtomicCsv(os.path.join(out_dir, "contractsbilling.csv"), BILLING_HEADER)
        # Renamed in this order: the billing file last.
        outputs = [contracts_out, billing_out]
        try:
            for k in range(self.count):
                customer = (1001 + k, names[k])
                contracts = []
                if rng.random() < self.scale.recurring_share:
                    contracts, end = self.recurring_customer(customer)
                    self.book_schedule(customer, contracts)
                    if contracts:
                        self.late_postings(customer, contracts, end)
                        self.cloud_usage(customer, contracts)
                    self.transactions(customer, 0, self.n, self.scale.txn_rate_recurring)
                else:
                    if rng.random() < 0.12:
                        contracts.append(self.project(customer))
                    if rng.random() < 0.15:
                        contracts.append(self.resale_contract(customer))
                    self.book_schedule(customer, contracts)
                    a = 0 if rng.random() < 0.4 else rng.randint(0, self.n - 3)
                    b = self.n if rng.random() < 0.6 else rng.randint(a + 3, self.n)
                    self.transactions(customer, a, b, self.scale.txn_rate_other)
                self.write_schedule(contracts_out, customer, contracts)
                self.write_billing(billing_out, customer, contracts)
            self.unassigned_journals()
            # In posting-date order, as a ledger export lists it.
            ledger_out = AtomicCsv(ledger_path, LEDGER_HEADER)
            outputs.insert(0, ledger_out)
            for m, month in enumerate(self.ledger):
                month.sort(key=lambda r: r[0])
                # Distinct as the program reads them: trimmed, blanks left out.
                self.refs.update(r[1].strip() for r in month)
                self.ledger_months[m] = bool(month)
                ledger_out.write_many([(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7],
                                        money(r[8])) for r in month])
                self.ledger[m] = []
            for out in outputs:
                out.commit()
        except BaseException:
            for out in outputs:
                out.discard()
            raise
        self.refs.discard("")
        return Summary(self, ledger_out.rows, contracts_out.rows, billing_out.rows)


class Summary:
    """What a run wrote: rows, distinct references, months covered."""

    def __init__(self, generator, ledger_rows, contract_rows, billing_rows):
        cal = generator.cal
        self.ledger_rows = ledger_rows
        self.contract_rows = contract_rows
        self.billing_rows = billing_rows
        self.customers = generator.count
        self.distinct_refs = len(generator.refs)
        self.ledger_months = [cal.label(i) for i, used in enumerate(generator.ledger_months)
                              if used]
        self.schedule_months = [cal.label(i) for i, used in enumerate(generator.schedule_months)
                                if used]
        dates = generator.billing_dates
        self.billing_span = (min(dates)[:7], max(dates)[:7]) if dates else None

    def lines(self):
        def span(months):
            return f"{len(months)} months ({months[0]} to {months[-1]})" if months else "no months"
        billing = "none" if self.billing_span is None else \
            f"{self.billing_span[0]} to {self.billing_span[1]}"
        return [f"ledger: {self.distinct_refs:,} distinct references, {span(self.ledger_months)}",
                f"contracts: {self.contract_rows / self.customers:.1f} rows per customer, "
                f"{span(self.schedule_months)}",
                f"billing: {billing}"]


def main(argv=None):
    parser = argparse.ArgumentParser(description="Write synthetic Corvanta input files.")
    parser.add_argument("--scale", required=True, choices=list(SCALES))
    parser.add_argument("--out", required=True, help="folder for the three CSV files")
    parser.add_argument("--seed", type=int, help="random seed (default: fixed per scale)")
    args = parser.parse_args(argv)
    scale = SCALES[args.scale]
    seed = scale.seed if args.seed is None else args.seed
    # A terminated run removes its temporary files like an interrupted one.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    os.makedirs(args.out, exist_ok=True)
    marker = os.path.join(args.out, "contractsbilling.csv")
    if os.path.exists(marker):
        os.remove(marker)
    summary = Generator(scale, seed).run(args.out)
    print(f"{args.out}: {summary.ledger_rows} ledger rows, {summary.contract_rows} contract rows, "
          f"{summary.billing_rows} billing rows")
    for line in summary.lines():
        print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
