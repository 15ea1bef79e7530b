SELECT
  o.order_id AS OrderID,
  o.email AS Name,
  o.date_added AS `Date`,
  os.name AS Status,
  o.firstname AS FirstName,
  o.lastname AS LastName,
  o.payment_company AS Company,
  CONCAT(o.payment_firstname, ' ', o.payment_lastname) AS BillToContact,
  o.payment_address_1 AS BillAddressAddr1,
  o.payment_address_2 AS BillAddressAddr2,
  o.payment_city AS BillAddressCity,
  o.payment_zone AS BillAddressState,
  o.payment_country AS BillAddressCountry,
  o.payment_postcode AS BillAddressPostalCode,
  CONCAT(o.shipping_firstname, ' ', o.shipping_lastname) AS ShipToName,
  o.shipping_address_1 AS ShipAddressAddr1,
  o.shipping_address_2 AS ShipAddressAddr2,
  o.shipping_city AS ShipAddressCity,
  o.shipping_zone AS ShipAddressState,
  o.shipping_country AS ShipAddressCountry,
  o.shipping_postcode AS ShipAddressPostalCode,
  o.telephone AS Phone,
  o.fax AS Fax,
  o.email AS Email,
  o.store_url AS WebAddress,
  o.payment_method AS PaymentMethod,
  o.shipping_method AS ShippingMethod,
  op.product_id AS ProductID,
  op.price AS OrderedPrice,
  op.quantity AS Quantity,
  op.model AS ProductCode,
  op.name AS Product,
  p.price AS Price,
  ABS(COALESCE(tc.value, tv.value)) AS Discount,
  ts.value AS Subtotal,
  op.tax AS Tax,
  tsh.value AS ShippingCost,
  o.total AS Total
FROM `/*PREFIX*/order` o
INNER JOIN `/*PREFIX*/order_product` op ON (op.order_id = o.order_id)
LEFT JOIN `/*PREFIX*/order_status` os ON ((os.order_status_id = o.order_status_id) AND (os.language_id = %d))
LEFT JOIN /*PREFIX*/product p ON (p.product_id = op.product_id)
LEFT JOIN `/*PREFIX*/order_total` tsh ON ((tsh.order_id = o.order_id) AND (tsh.code = 'shipping'))
LEFT JOIN `/*PREFIX*/order_total` tc ON ((tc.order_id = o.order_id) AND (tc.code = 'coupon'))
LEFT JOIN `/*PREFIX*/order_total` tv ON ((tv.order_id = o.order_id) AND (tv.code = 'voucher'))
LEFT JOIN `/*PREFIX*/order_total` ts ON ((ts.order_id = o.order_id) AND (ts.code = 'sub_total'))
/*FILTER*/
ORDER BY o.order_id, op.order_product_id
